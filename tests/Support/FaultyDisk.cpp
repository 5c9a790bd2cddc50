/*
 * Puts a shim in front of SQLite's "unix" VFS so that chosen reads, mapped pages and writes fail
 * while other calls are forwarded. The constructor looks up the real VFS, allocates the rules and
 * registers the shim as the default; xOpen then wraps each real file in a File whose later calls
 * arrive through kMethods. Reads, writes and fetches first ask readFails or writeFails, which
 * consult the rules that failReads, fillAfter and heal change under one lock. The callbacks reach
 * those rules through globals, so connections opened through the shim must be closed before the
 * FaultyDisk is destroyed.
 */
#include "Support/FaultyDisk.h"

#include <QFileInfo>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

struct FaultyDisk::Rules {
    std::mutex lock;
    // Empty means that no read fails, whatever the range below says.
    QString readPath;
    qint64 readFrom = 0;
    // Exclusive end of the failing range.
    qint64 readTo = 0;
    QString writeFolder;
    qint64 writeRoom = -1; // -1: no limit
    // The counters live in the FaultyDisk and are atomic, so its getters read them without taking
    // the lock.
    std::atomic<int>* failedReads = nullptr;
    std::atomic<int>* failingMaps = nullptr;
};

namespace {

sqlite3_vfs* g_real = nullptr;
FaultyDisk::Rules* g_rules = nullptr;
// Static because SQLite keeps the pointer it is given at registration and links it into its own
// list.
sqlite3_vfs g_vfs{};

// The shim's file: its own methods first, then the real file as "unix" lays it out.
struct File {
    // Has to stay first: SQLite only knows the sqlite3_file, and of() casts that pointer back to
    // the whole File.
    sqlite3_file base;
    // A pointer because SQLite hands over raw memory and no constructor of File runs; xOpen
    // allocates it and xClose frees it.
    QString* path;
    bool mainDatabase;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// Fails on any overlap with the range, and only for a main database, so journals and the WAL still
// read. With failReads(path, 4096, 4096), 4096 bytes at 0 pass because 0 + 4096 > 4096 is false,
// while 100 bytes at 8100 fail because 8100 < 8192 and 8200 > 4096.
bool readFails(File* f, sqlite3_int64 offset, int amount)
{
    std::lock_guard guard(g_rules->lock);
    return f->mainDatabase && !g_rules->readPath.isEmpty() && *f->path == g_rules->readPath
        && offset < g_rules->readTo && offset + amount > g_rules->readFrom;
}

// Takes the amount off the room shared by all files of the folder, counting overwrites too. A
// refused write costs nothing: with room for 10000, two writes of 4096 leave 1808, a third is
// refused, and one of 1000 still fits.
bool writeFails(File* f, int amount)
{
    std::lock_guard guard(g_rules->lock);
    if (g_rules->writeRoom < 0 || !f->path->startsWith(g_rules->writeFolder))
        return false;
    if (amount > g_rules->writeRoom)
        return true;
    g_rules->writeRoom -= amount;
    return false;
}

// Memory whose every page raises SIGBUS when touched: a map beyond the end of an empty file.
void* failingMap(size_t bytes)
{
    char name[] = "/tmp/faulty-disk-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return nullptr;
    // The open descriptor, and after it the map, keeps the file alive without its name, so nothing
    // is left behind in /tmp.
    unlink(name);
    void* map = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    return map == MAP_FAILED ? nullptr : map;
}

int xClose(sqlite3_file* f)
{
    // SQLite owns the memory of the File itself, so only the path is freed here.
    const int code = of(f)->real()->pMethods ? of(f)->real()->pMethods->xClose(of(f)->real()) : SQLITE_OK;
    delete of(f)->path;
    return code;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    if (readFails(of(f), offset, amount)) {
        ++*g_rules->failedReads;
        return SQLITE_IOERR_READ;
    }
    return of(f)->real()->pMethods->xRead(of(f)->real(), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (writeFails(of(f), amount))
        return SQLITE_FULL;
    return of(f)->real()->pMethods->xWrite(of(f)->real(), buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return of(f)->real()->pMethods->xTruncate(of(f)->real(), size); }
int xSync(sqlite3_file* f, int flags) { return of(f)->real()->pMethods->xSync(of(f)->real(), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return of(f)->real()->pMethods->xFileSize(of(f)->real(), size); }
int xLock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xLock(of(f)->real(), level); }
int xUnlock(sqlite3_file* f, int level) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg); }
int xSectorSize(sqlite3_file* f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) { return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real()); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return of(f)->real()->pMethods->xShmMap(of(f)->real(), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return of(f)->real()->pMethods->xShmLock(of(f)->real(), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { of(f)->real()->pMethods->xShmBarrier(of(f)->real()); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    // Should failingMap give null, SQLite takes that as no map available and falls back to xRead,
    // which fails for the same range.
    if (readFails(of(f), offset, amount)) {
        // Handed out as the real map would be; touching it is what kills the process.
        *out = failingMap(size_t(amount));
        ++*g_rules->failingMaps;
        return SQLITE_OK;
    }
    return of(f)->real()->pMethods->xFetch(of(f)->real(), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* pointer)
{
    // The real file did not hand out this pointer, so passing it on would upset its count of pages
    // in use. A null pointer asks the real file to drop its own mapping and goes through.
    if (pointer && readFails(of(f), offset, 1))
        return SQLITE_OK; // the failing map is left to the end of the process
    return of(f)->real()->pMethods->xUnfetch(of(f)->real(), offset, pointer);
}

// Version 3 is what makes SQLite look at xFetch and xUnfetch; with a lower one it would not map
// pages through the shim.
const sqlite3_io_methods kMethods = {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
    xShmUnmap, xFetch, xUnfetch};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = of(f);
    // SQLite calls xClose after a failed open if the methods are set, so they stay null until the
    // real open succeeds. That is why the failure branch below frees the path itself.
    file->base.pMethods = nullptr;
    // SQLite passes a null name for temporary files, which get an empty path.
    file->path = new QString(name ? QFileInfo(QString::fromUtf8(name)).absoluteFilePath() : QString());
    file->mainDatabase = flags & SQLITE_OPEN_MAIN_DB;
    const int code = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    if (code != SQLITE_OK) {
        delete file->path;
        return code;
    }
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}
int xDelete(sqlite3_vfs*, const char* name, int sync) { return g_real->xDelete(g_real, name, sync); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
void* xDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return g_real->xDlSym(g_real, handle, symbol); }
void xDlClose(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int xSleep(sqlite3_vfs*, int microseconds) { return g_real->xSleep(g_real, microseconds); }
int xCurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

} // namespace

FaultyDisk::FaultyDisk()
{
    if (g_rules)
        throw std::logic_error("one FaultyDisk at a time");
    g_real = sqlite3_vfs_find("unix");
    g_rules = new Rules;
    g_rules->failedReads = &failedReads_;
    g_rules->failingMaps = &failingMaps_;
    // SQLite allocates szOsFile bytes per open file, so the size covers the File and the real file
    // that real() finds right behind it. Version 2 includes xCurrentTimeInt64 but not the system
    // call members, which may therefore be null.
    g_vfs = sqlite3_vfs{.iVersion = 2, .szOsFile = int(sizeof(File)) + g_real->szOsFile, .mxPathname = g_real->mxPathname,
        .pNext = nullptr, .zName = "faulty-disk", .pAppData = nullptr, .xOpen = xOpen, .xDelete = xDelete,
        .xAccess = xAccess, .xFullPathname = xFullPathname, .xDlOpen = xDlOpen, .xDlError = xDlError, .xDlSym = xDlSym,
        .xDlClose = xDlClose, .xRandomness = xRandomness, .xSleep = xSleep, .xCurrentTime = xCurrentTime,
        .xGetLastError = xGetLastError, .xCurrentTimeInt64 = xCurrentTimeInt64, .xSetSystemCall = nullptr,
        .xGetSystemCall = nullptr, .xNextSystemCall = nullptr};
    vfs_ = &g_vfs;
    sqlite3_vfs_register(vfs_, 1);
}

FaultyDisk::~FaultyDisk()
{
    sqlite3_vfs_unregister(vfs_);
    // Registering the real VFS again with 1 makes it the default once more; unregistering the shim
    // alone does not settle which one that is.
    sqlite3_vfs_register(g_real, 1);
    delete g_rules;
    g_rules = nullptr;
}

void FaultyDisk::failReads(const QString& path, qint64 offset, qint64 length)
{
    std::lock_guard guard(g_rules->lock);
    // Made absolute in the same way as the names in xOpen, since readFails compares the two as
    // strings.
    g_rules->readPath = QFileInfo(path).absoluteFilePath();
    g_rules->readFrom = offset;
    g_rules->readTo = offset + length;
}

// Replaces any earlier limit: 0 refuses the next write that has content, and a negative number
// lifts the limit.
void FaultyDisk::fillAfter(const QString& folder, qint64 bytes)
{
    std::lock_guard guard(g_rules->lock);
    g_rules->writeFolder = QFileInfo(folder).absoluteFilePath();
    g_rules->writeRoom = bytes;
}

// Stops new failures but leaves the counters as they are.
void FaultyDisk::heal()
{
    std::lock_guard guard(g_rules->lock);
    g_rules->readPath.clear();
    g_rules->writeRoom = -1;
}
