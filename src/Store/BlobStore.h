#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Store/LibraryPaths.h"

class Database;

// Content files named by the SHA-256 of their bytes, written once each. Reuse of an existing file and the
// store's removal of unreferenced files run under the connection's lock, and a lease keeps a file from
// being removed until the caller's row that refers to it has been written.
class BlobStore {
public:
    enum class Directory { blobs, thumbnails };

    // Held by a caller from `store` until its row or record refers to the file.
    class Lease {
    public:
        Lease() = default;
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        // Gives the files up before the lease ends, and answers the relative paths it held.
        QStringList release();

    private:
        friend class BlobStore;
        struct Table;
        std::shared_ptr<Table> table_;
        QStringList paths_;
    };

    // Writes into the library that `paths` names: the store's own value, never a copy of it.
    explicit BlobStore(std::shared_ptr<const LibraryPaths> paths, Database* db = nullptr);

    // Waits for the writes under way; from then on `store` and `hold` throw std::runtime_error. The
    // library store calls it before its database closes, for those who still hold this object.
    void close();

    // Writes the bytes as Blobs|Thumbnails/xx/<64 hex>.<extension> unless something is there already, and
    // answers that relative path. Throws std::runtime_error when the file cannot be written or the
    // extension holds "/" or NUL.
    QString store(const QByteArray& bytes, const QString& extension, Directory kind, Lease* lease = nullptr);
    // Adds a file that is already stored to `lease`, for a caller that did not store it itself but is about
    // to write a row that refers to it.
    void hold(const QString& relativePath, Lease& lease);
    // True while a lease covers the relative path. Call under the connection's lock.
    bool isLeased(const QString& relativePath) const;

    // SHA-256 as 64 lower-case hexadecimal digits.
    static QString hash(const QByteArray& bytes);
    // The bytes `store` has hashed so far, each call's: what writing content files cost (tests).
    quint64 hashedBytes() const { return hashedBytes_; }

private:
    // Keeps `close` waiting while the caller writes; throws once closed.
    std::shared_lock<std::shared_mutex> whileOpen();
    // Registers the lease and runs `then` under the lock that the removal of unreferenced files holds.
    template <typename Then> auto leased(const QString& relativePath, Lease& lease, Then then);

    std::shared_ptr<const LibraryPaths> paths_;
    Database* db_;
    std::shared_ptr<Lease::Table> leases_;
    // Shared by each `store` and `hold`, taken alone by `close`.
    std::shared_mutex use_;
    bool closed_ = false;
    std::atomic<quint64> hashedBytes_{0};
};
