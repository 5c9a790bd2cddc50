/*
 * Stores content under a path derived from its hash and counts, per path, the leases that protect
 * it from removal. `store` and `hold` both enter through `whileOpen`, then register the path
 * through `leased` before anything relies on the file. The locks nest in one order: `use_`, the
 * database's lock, then the lease table's mutex. The table is shared with each lease used here, so
 * a lease may outlive the store.
 */
#include "Store/BlobStore.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "Store/Database.h"

struct BlobStore::Lease::Table {
    std::mutex mutex;
    QHash<QString, int> counts;

    void add(const QString& path)
    {
        std::lock_guard guard(mutex);
        ++counts[path];
    }
    void release(const QStringList& paths)
    {
        std::lock_guard guard(mutex);
        // A path is counted once per registration, so one leased twice stays leased after the
        // first release. Entries are removed at zero because `isLeased` tests only for presence.
        for (const QString& path : paths)
            if (--counts[path] <= 0)
                counts.remove(path);
    }
};

BlobStore::Lease::~Lease()
{
    if (table_)
        table_->release(paths_);
}

QStringList BlobStore::Lease::release()
{
    if (table_)
        table_->release(paths_);
    // Emptying the list keeps the destructor from releasing the same paths again, which could take
    // away another lease's count.
    return std::exchange(paths_, {});
}

BlobStore::BlobStore(std::shared_ptr<const LibraryPaths> paths, Database* db)
    : paths_(std::move(paths))
    , db_(db)
    , leases_(std::make_shared<Lease::Table>())
{
}

QString BlobStore::hash(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool BlobStore::isLeased(const QString& relativePath) const
{
    std::lock_guard guard(leases_->mutex);
    return leases_->counts.contains(relativePath);
}

void BlobStore::close()
{
    std::unique_lock guard(use_);
    closed_ = true;
    // Written only under the exclusive lock; `leased` reads it while its callers hold the shared
    // one.
    db_ = nullptr;
}

std::shared_lock<std::shared_mutex> BlobStore::whileOpen()
{
    std::shared_lock guard(use_);
    if (closed_)
        throw std::runtime_error("the library is closed");
    return guard;
}

template <typename Then> auto BlobStore::leased(const QString& relativePath, Lease& lease, Then then)
{
    if (lease.table_ && lease.table_ != leases_)
        throw std::logic_error("a lease belongs to one BlobStore");
    lease.table_ = leases_;
    const auto leaseAndThen = [&] {
        // Registered before `then` runs, so a removal that gets the database's lock next already
        // sees the lease. If `then` throws, the path stays in the lease and goes with it.
        leases_->add(relativePath);
        lease.paths_.append(relativePath);
        return then();
    };
    return db_ ? db_->locked(leaseAndThen) : leaseAndThen();
}

void BlobStore::hold(const QString& relativePath, Lease& lease)
{
    const auto open = whileOpen();
    leased(relativePath, lease, [] {});
}

QString BlobStore::store(const QByteArray& bytes, const QString& extension, Directory kind, Lease* lease)
{
    if (extension.contains(QLatin1Char('/')) || extension.contains(QChar(0)))
        throw std::runtime_error("content file extension may not contain '/' or NUL");
    const auto open = whileOpen();
    const QString digest = hash(bytes);
    hashedBytes_ += quint64(bytes.size());
    const QString folder = kind == Directory::thumbnails ? QStringLiteral("Thumbnails") : QStringLiteral("Blobs");
    // Bytes hashing to ab12… with extension "png" become Blobs/ab/ab12….png. The same bytes under
    // another extension or directory are a separate file.
    const QString relative = folder + QLatin1Char('/') + digest.left(2) + QLatin1Char('/') + digest
        + QLatin1Char('.') + extension;
    const QString target = paths_->root + QLatin1Char('/') + relative;

    // Without a caller's lease, one lasts until this call returns.
    Lease local;
    // Registering the lease and testing for the file happen together: a file found here is never removed
    // before its row is written.
    const bool exists = leased(relative, lease ? *lease : local, [&] {
        // `exists` follows links and is false for a dangling one, so the link itself is tested
        // too.
        const QFileInfo info(target);
        return info.exists() || info.isSymLink();
    });
    if (exists)
        return relative;

    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(QFileInfo(target).path()).toStdString()));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial file under the hash's name. Two threads that both found nothing write identical
    // bytes, so either result will do.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("could not write " + relative + ": " + file.errorString()).toStdString());
    return relative;
}
