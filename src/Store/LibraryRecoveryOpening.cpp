// Opening a library that may be damaged: at once on an interim library while the repair runs.
#include "Store/LibraryRecovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "Store/ClipStore.h"
#include "Store/ReadError.h"
#include "Store/RecoveryJournal.h"
#include "Util/Log.h"

namespace {

LibraryRecovery::Outcome outcomeOf(const LibraryPaths& paths, const RecoveryJournal& journal)
{
    LibraryRecovery::Outcome outcome;
    outcome.damagedFile = journal.damagedFile;
    outcome.kept = journal.kept;
    outcome.expired = journal.expired;
    if (journal.givenUp()) {
        outcome.damagedFile = paths.databaseFile(); // still the library, as the damage left it
        // A try with no failure recorded never ended: Tavrix was killed or crashed while it ran.
        outcome.failure = journal.failure.isEmpty()
            ? QStringLiteral("the repair was begun %1 times and cut short each time (Tavrix ended while it ran), "
                             "so it is not begun again by itself").arg(journal.attempts)
            : QStringLiteral("the repair was tried %1 times and not done, the last time because: %2").arg(journal.attempts).arg(journal.failure);
        outcome.givenUp = true;
    } else if (journal.stage == RecoveryJournal::Stage::failed) {
        outcome.failure = journal.failure;
    }
    return outcome;
}

// Whether the file that failed is damaged or only could not be read (the disk is at fault): an I/O
// error shows only as damage where SQLite's full-text tables report a failed read as a malformed one.
void throwIfUnreadable(const LibraryPaths& paths, const SQLiteError& error)
{
    if (const std::optional<ReadError> unreadable = ReadError::find(paths.databaseFile()))
        throw SQLiteError::Open(QStringLiteral("could not read the library: %1").arg(unreadable->description()), SQLITE_IOERR);
    Log::error(Log::store(), "the library is damaged: %s", error.what());
}

// Whether the salvage finds at least one item in the file; stops at the first.
bool holdsItems(const QString& file)
{
    struct Found {};
    try {
        // The item table's columns as this build makes them: a header cannot be asked for them.
        const QStringList columns = QStringLiteral(
            "id kind created_at updated_at last_accessed_at title text ocr_text source_app source_bundle_id source_url "
            "source_domain source_title blob_path thumb_path file_name uti byte_size is_saved content_hash enrichment "
            "metadata_json").split(QLatin1Char(' '));
        LibraryRecovery::salvage(file, columns, [](std::vector<ClipItem>&&) { throw Found{}; });
    } catch (const Found&) {
        return true;
    }
    return false;
}

// What an interim library holds that the library does not: a run cut short after the repaired library
// took its place, or before (then the repair that followed took it in). Only then is it removed.
void takeInInterim(const LibraryPaths& paths, ClipStore& store)
{
    const QString interim = LibraryRecovery::interimFile(paths);
    if (!QFileInfo::exists(interim))
        return;
    try {
        std::vector<ClipItem> missing;
        {
            Database reader(interim); // writable: it folds in a log that a kill left
            for (const Row& row : reader.query(QStringLiteral("SELECT * FROM items")))
                if (ClipItem item = ClipStore::decode(row); !store.item(item.id))
                    missing.push_back(std::move(item));
        }
        store.insertAll(missing);
        Log::info(Log::store(), "took in %lld items copied while the library was repaired", static_cast<long long>(missing.size()));
    } catch (const SQLiteError& e) {
        // Kept, never removed unread: the next opening tries again.
        Log::error(Log::store(), "could not take in the interim library %s: %s", qUtf8Printable(interim), e.what());
        return;
    }
    LibraryRecovery::removeInterim(paths);
}

} // namespace

std::shared_ptr<ClipStore> LibraryRecovery::open(const LibraryPaths& paths, std::optional<Outcome>& toTell, const Progress& progress)
{
    // What an earlier run left: a new library ready to swap in (put in place now, which is quick), an
    // outcome not yet told, or a repair cut short or failed. The last leaves the damaged file as the
    // library, and its damage is met again as it was met before: at this opening, or beside the
    // launch (ClipStore::readEveryRowAside), which repairs it without holding up the launch.
    if (const std::optional<RecoveryJournal> journal = RecoveryJournal::read(paths)) {
        bool removedDamaged = false;
        switch (journal->stage) {
        case RecoveryJournal::Stage::built:
            try {
                finishSwap(paths, progress);
                QDir(buildFolder(paths)).removeRecursively();
                // What was deleted during the repair is gone from the new library, which took it in
                // before it was recorded complete; the damaged file still holds it.
                if (userDeleted(journal->deleted, journal->clearings))
                    removedDamaged = removeDamagedCopies(paths) > 0;
            } catch (const std::exception& e) {
                fail(paths, QString::fromUtf8(e.what()));
            }
            toTell = outcomeOf(paths, RecoveryJournal::read(paths).value_or(*journal));
            toTell->damagedRemoved = removedDamaged;
            break;
        case RecoveryJournal::Stage::building:
        case RecoveryJournal::Stage::failed:
            QDir(buildFolder(paths)).removeRecursively(); // half built
            if (journal->givenUp() && !journal->told)
                toTell = outcomeOf(paths, *journal);
            break;
        case RecoveryJournal::Stage::done:
            QDir(buildFolder(paths)).removeRecursively(); // left by a kill right after the swap
            if (!journal->told)
                toTell = outcomeOf(paths, *journal);
            break;
        }
    }
    std::shared_ptr<ClipStore> store;
    try {
        // Only damage that the opening meets is found here: the pages it does not read are read after
        // the launch (ClipStore::readEveryRowAside).
        store = std::make_shared<ClipStore>(paths);
    } catch (const SQLiteError& error) {
        if (!error.isCorrupt())
            throw;
        throwIfUnreadable(paths, error);
        // "Not a database": a library whose header is damaged, or a file that never was a library,
        // which is left as it is.
        if ((error.code() & 0xff) == SQLITE_NOTADB && !holdsItems(paths.databaseFile()))
            throw;
        // Tavrix starts at once on an interim library; the repair runs beside it (DamageRepair).
        return std::make_shared<ClipStore>(paths, interimFile(paths), progress);
    }
    store->repairProgress_ = progress; // of a repair of damage found later
    // While a repair is still due the damaged file is the library, and is never written.
    const std::optional<RecoveryJournal> pending = RecoveryJournal::read(paths);
    if (!pending || pending->stage == RecoveryJournal::Stage::done)
        takeInInterim(paths, *store);
    return store;
}
