// Copies the library could not take when they were made, kept aside and stored once it can.
#include "Store/ClipStore.h"
#include "Util/Log.h"

#include <system_error>
#include <utility>

namespace {

// Why the copy could not be stored, in words that are the same from copy to copy: SQLite's, or the
// content file's without its name.
QString reasonOf(const std::exception& error)
{
    if (const auto* sqlite = dynamic_cast<const SQLiteError*>(&error))
        return sqlite->message();
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return QString::fromStdString(system->code().message());
    return QString::fromUtf8(error.what()).section(QStringLiteral(": "), -1);
}

// The content file could not be written, not the row: every error but SQLite's.
bool isContentFileFailure(const std::exception& error)
{
    return !dynamic_cast<const SQLiteError*>(&error);
}

} // namespace

ClipItem ClipStore::storeCopy(const PendingCopy& copy, const QString& writtenFile)
{
    ClipItem item = copy.item;
    BlobStore::Lease lease; // the content file stays until the row names it
    if (!writtenFile.isEmpty())
        item.blobPath = writtenFile;
    else if (!copy.content.isEmpty())
        item.blobPath = blobs_->store(copy.content, copy.extension, BlobStore::Directory::blobs, &lease);
    insert(item);
    return item;
}

ClipStore::Keeping ClipStore::storeOrKeepAside(const PendingCopy& copy)
{
    // An image's content file is written here, off the library's queue, so that reads do not wait
    // for it nor for its hash; the lease keeps it until the row names it, and storeCopy takes it as
    // written. One that cannot be written is tried again under the lock, and fails there with the
    // reason the user is told.
    BlobStore::Lease lease;
    QString written;
    if (!copy.content.isEmpty()) {
        try {
            written = blobs_->store(copy.content, copy.extension, BlobStore::Directory::blobs, &lease);
        } catch (const std::exception&) {
        }
    }
    // A write inside the lock never looks for a file another program put in the library's place, so
    // look before taking it: the copy then goes to the file that stands there now.
    if (!db_.isOnQueue() && db_.fileReplacedByAnother())
        followReplacedFile();
    return db_.locked([&] {
        Keeping keeping;
        // Stores the copy now; on failure notes why and answers false.
        const auto storedNow = [&] {
            try {
                keeping.stored = storeCopy(copy, written);
                return true;
            } catch (const std::exception& e) {
                keeping.failure = reasonOf(e);
                keeping.contentFile = isContentFileFailure(e);
                return false;
            }
        };
        if (!pending_.any()) {
            if (storedNow())
                return keeping;
            keeping.outcome = pending_.keep(copy) == PendingCopies::Kept::lost ? Keeping::Outcome::lost
                                                                               : Keeping::Outcome::keptAside;
            if (pending_.any())
                retryKeptAsideLater();
            return keeping;
        }
        // Behind those kept before it, and stored with them when the library takes them now.
        const PendingCopies::Kept kept = pending_.keep(copy);
        storeKeptAside(copy.item.id, written, &keeping.failure);
        if ((keeping.stored = item(copy.item.id)))
            return keeping;
        if (kept == PendingCopies::Kept::lost && !pending_.any()) {
            // Nothing could keep it, but the library took every copy kept before it.
            if (storedNow())
                return keeping;
        }
        keeping.outcome = kept == PendingCopies::Kept::lost ? Keeping::Outcome::lost : Keeping::Outcome::keptAside;
        return keeping;
    });
}

qint64 ClipStore::storeKeptAside()
{
    return storeKeptAside({}, {}, nullptr);
}

qint64 ClipStore::storeKeptAside(const QString& unheard, const QString& unheardFile, QString* failure)
{
    return db_.locked([&] {
        if (!pending_.any())
            return qint64(0);
        const qint64 stored = pending_.storeEach([&](const PendingCopy& copy) {
            if (item(copy.item.id))
                return; // stored before a kill cut short the journal's rewrite
            ClipItem item;
            try {
                item = storeCopy(copy, copy.item.id == unheard ? unheardFile : QString());
            } catch (const std::exception& e) {
                if (failure)
                    *failure = reasonOf(e);
                throw;
            }
            if (keptCopyStored_ && item.id != unheard)
                keptCopyStored_(item);
        });
        if (stored > 0)
            Log::info(Log::store(), "stored %lld copies kept aside while the library could not take them",
                static_cast<long long>(stored));
        if (pending_.any())
            retryKeptAsideLater();
        return stored;
    });
}

void ClipStore::storeKeptAsideSoon()
{
    if (storingKeptAside_.exchange(true))
        return;
    inSteps(storingKeptAside_, [this] {
        storeKeptAside();
        return false;
    });
}

void ClipStore::retryKeptAsideLater()
{
    if (closing_ || std::exchange(keptAsideRetryDue_, true))
        return;
    db_.later(std::chrono::milliseconds(keptAsideRetryMilliseconds_.load()), [this] {
        keptAsideRetryDue_ = false;
        if (!closing_)
            storeKeptAside(); // and again later while some are left
    });
}

std::optional<PendingCopies::Twin> ClipStore::recentKeptAside(const QString& contentHash, double within)
{
    if (!pending_.any())
        return std::nullopt;
    return db_.locked([&] { return pending_.recent(contentHash, now() - within); });
}

void ClipStore::whenKeptCopyStored(std::function<void(const ClipItem&)> stored)
{
    db_.locked([&] { keptCopyStored_ = std::move(stored); });
}
