#pragma once

#include <QString>
#include <atomic>
#include <mutex>

struct sqlite3_vfs;

// A disk that fails: while it exists, every SQLite connection of the process opened without a VFS
// name reads and writes through it, and it passes everything to the system's own ("unix") except
// what it is told to fail. A read of a failing range answers SQLITE_IOERR_READ, as read(2) answering
// EIO does (a bad sector, a flaky USB stick, a network home); a memory-mapped page of that range
// raises SIGBUS when touched, as the kernel does for a mapped page it cannot read. A write past the
// room given answers SQLITE_FULL, as a full disk does. One at a time.
class FaultyDisk {
public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Reads of the bytes [offset, offset + length) of the file at `path` fail from now on.
    void failReads(const QString& path, qint64 offset, qint64 length);
    // Writes to files in `folder` fail once they have written `bytes` more, in all.
    void fillAfter(const QString& folder, qint64 bytes);
    void heal();

    // Reads that failed, mapped pages handed out that raise SIGBUS.
    int failedReads() const { return failedReads_; }
    int failingMaps() const { return failingMaps_; }

    struct Rules;

private:
    sqlite3_vfs* vfs_;
    std::atomic<int> failedReads_{0};
    std::atomic<int> failingMaps_{0};
};
