// A write never runs a checkpoint: SQLite would run one inside the commit that fills the log, and its
// sync of the file is what held single captures for up to a second on a busy disk. Nor does an everyday
// write truncate the log, which waits for the file system's journal just as long, nor start it afresh,
// which syncs its new header.
#include "Store/ClipStoreFixture.h"

#include <QFileInfo>
#include <QThread>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

// The default file system of SQLite with every sync of a database file, every sync of a log and every
// truncation of a log counted by the thread that made it. Only a checkpoint syncs the database file; a
// log is synced by a checkpoint and, for its header, by the commit that starts it afresh.
class SyncCountingFiles {
public:
    SyncCountingFiles()
    {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "sync-counting";
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &SyncCountingFiles::open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SyncCountingFiles() { sqlite3_vfs_unregister(&vfs_); }

    int syncsOn(std::thread::id thread)
    {
        std::lock_guard guard(lock_);
        return syncs_[thread];
    }
    int syncsElsewhere(std::thread::id thread)
    {
        std::lock_guard guard(lock_);
        int n = 0;
        for (const auto& [id, count] : syncs_)
            n += id == thread ? 0 : count;
        return n;
    }
    int truncationsOn(std::thread::id thread)
    {
        std::lock_guard guard(lock_);
        return truncations_[thread];
    }
    int logSyncsOn(std::thread::id thread)
    {
        std::lock_guard guard(lock_);
        return logSyncs_[thread];
    }
    // Answers of "busy" to a try for the write lock, by thread.
    int busyWriteLocksOn(std::thread::id thread)
    {
        std::lock_guard guard(lock_);
        return busyWriteLocks_[thread];
    }
    void reset()
    {
        std::lock_guard guard(lock_);
        syncs_.clear();
        logSyncs_.clear();
        truncations_.clear();
        busyWriteLocks_.clear();
    }

    // The next sync of a log's new header made on a thread other than `exempt` waits, holding its
    // connection's write lock, until `release`.
    void holdHeaderSyncOutside(std::thread::id exempt)
    {
        std::lock_guard guard(lock_);
        exempt_ = exempt;
        holding_ = true;
    }
    bool headerSyncHeld()
    {
        std::lock_guard guard(lock_);
        return held_;
    }
    void release()
    {
        {
            std::lock_guard guard(lock_);
            holding_ = false;
        }
        released_.notify_all();
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        SyncCountingFiles* owner;
        bool database;
        bool log;
        bool headerWritten; // a log whose header was written and not yet synced
    };

    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* self = static_cast<SyncCountingFiles*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->owner = self;
        file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        file->log = (flags & SQLITE_OPEN_WAL) != 0;
        file->headerWritten = false;
        const int rc = self->real_->xOpen(self->real_, name, file->real, flags, outFlags);
        file->base.pMethods = file->real->pMethods ? &methods : nullptr;
        return rc;
    }

    static const sqlite3_io_methods methods;
    sqlite3_vfs* real_;
    sqlite3_vfs vfs_;
    std::mutex lock_;
    std::map<std::thread::id, int> syncs_;
    std::map<std::thread::id, int> logSyncs_;
    std::map<std::thread::id, int> truncations_;
    std::map<std::thread::id, int> busyWriteLocks_;
    std::condition_variable released_;
    std::thread::id exempt_;
    bool holding_ = false;
    bool held_ = false;

    friend struct Methods;
};

struct Methods {
    static sqlite3_file* r(sqlite3_file* f) { return reinterpret_cast<SyncCountingFiles::File*>(f)->real; }
    static int close(sqlite3_file* f) { return r(f)->pMethods->xClose(r(f)); }
    static int read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return r(f)->pMethods->xRead(r(f), p, n, o); }
    static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
    {
        auto* file = reinterpret_cast<SyncCountingFiles::File*>(f);
        if (file->log && o == 0)
            file->headerWritten = true;
        return r(f)->pMethods->xWrite(r(f), p, n, o);
    }
    // Counts the call for the thread making it, when the file is of the kind that `counted` names.
    static void note(sqlite3_file* f, bool SyncCountingFiles::File::*counted, std::map<std::thread::id, int> SyncCountingFiles::*counts)
    {
        auto* file = reinterpret_cast<SyncCountingFiles::File*>(f);
        if (!(file->*counted))
            return;
        std::lock_guard guard(file->owner->lock_);
        ++(file->owner->*counts)[std::this_thread::get_id()];
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 n)
    {
        note(f, &SyncCountingFiles::File::log, &SyncCountingFiles::truncations_);
        return r(f)->pMethods->xTruncate(r(f), n);
    }
    static int sync(sqlite3_file* f, int flags)
    {
        note(f, &SyncCountingFiles::File::database, &SyncCountingFiles::syncs_);
        note(f, &SyncCountingFiles::File::log, &SyncCountingFiles::logSyncs_);
        auto* file = reinterpret_cast<SyncCountingFiles::File*>(f);
        if (file->log && std::exchange(file->headerWritten, false)) {
            SyncCountingFiles& owner = *file->owner;
            std::unique_lock guard(owner.lock_);
            if (owner.holding_ && std::this_thread::get_id() != owner.exempt_) {
                owner.held_ = true;
                owner.released_.wait(guard, [&] { return !owner.holding_; });
                owner.held_ = false;
            }
        }
        return r(f)->pMethods->xSync(r(f), flags);
    }
    static int size(sqlite3_file* f, sqlite3_int64* n) { return r(f)->pMethods->xFileSize(r(f), n); }
    static int lock(sqlite3_file* f, int l) { return r(f)->pMethods->xLock(r(f), l); }
    static int unlock(sqlite3_file* f, int l) { return r(f)->pMethods->xUnlock(r(f), l); }
    static int reserved(sqlite3_file* f, int* out) { return r(f)->pMethods->xCheckReservedLock(r(f), out); }
    static int control(sqlite3_file* f, int op, void* arg) { return r(f)->pMethods->xFileControl(r(f), op, arg); }
    static int sector(sqlite3_file* f) { return r(f)->pMethods->xSectorSize(r(f)); }
    static int device(sqlite3_file* f) { return r(f)->pMethods->xDeviceCharacteristics(r(f)); }
    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
    {
        return r(f)->pMethods->xShmMap(r(f), region, size, extend, p);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags)
    {
        const int rc = r(f)->pMethods->xShmLock(r(f), offset, n, flags);
        // The write lock is the first of the log's locks.
        if (rc == SQLITE_BUSY && offset == 0 && (flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE)) {
            auto* file = reinterpret_cast<SyncCountingFiles::File*>(f);
            std::lock_guard guard(file->owner->lock_);
            ++file->owner->busyWriteLocks_[std::this_thread::get_id()];
        }
        return rc;
    }
    static void shmBarrier(sqlite3_file* f) { r(f)->pMethods->xShmBarrier(r(f)); }
    static int shmUnmap(sqlite3_file* f, int drop) { return r(f)->pMethods->xShmUnmap(r(f), drop); }
    static int fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return r(f)->pMethods->xFetch(r(f), o, n, p); }
    static int unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return r(f)->pMethods->xUnfetch(r(f), o, p); }
};

const sqlite3_io_methods SyncCountingFiles::methods = {3, Methods::close, Methods::read, Methods::write,
    Methods::truncate, Methods::sync, Methods::size, Methods::lock, Methods::unlock, Methods::reserved,
    Methods::control, Methods::sector, Methods::device, Methods::shmMap, Methods::shmLock, Methods::shmBarrier,
    Methods::shmUnmap, Methods::fetch, Methods::unfetch};

class ClipStoreCheckpoints : public ClipStoreFixture {
protected:
    void SetUp() override
    {
        files = std::make_unique<SyncCountingFiles>();
        ClipStoreFixture::SetUp(); // the store's connections open on the counting file system
    }
    void TearDown() override
    {
        files->release(); // a test that stopped early leaves no sync waiting
        ClipStoreFixture::TearDown();
        files.reset();
    }
    Checkpointer& checkpointer() { return *ClipStoreInternals::checkpointer(*store); }
    std::thread::id writer() { return db().locked([] { return std::this_thread::get_id(); }); }
    // Captures one at a time until one of them fills the log; it queues a checkpoint, and nothing is
    // written while that runs, so it copies the whole log back. Answers whether the log filled.
    bool filledTheLogOneCaptureAtATime()
    {
        const QString wal = paths.databaseFile() + "-wal";
        const qint64 checkpointSize = qint64(Checkpointer::kPages) * (4096 + 24);
        const QString filler(3000, QLatin1Char('w'));
        for (int i = 0; i < 2000 && QFileInfo(wal).size() < checkpointSize; ++i)
            inserted(QStringLiteral("capture %1 %2").arg(i).arg(filler));
        return QFileInfo(wal).size() >= checkpointSize;
    }
    std::unique_ptr<SyncCountingFiles> files;
};

} // namespace

TEST_F(ClipStoreCheckpoints, AWriteThatFillsTheLogLeavesItsCheckpointToAnotherThread)
{
    const std::thread::id writer = db().locked([] { return std::this_thread::get_id(); });
    files->reset();
    // One insert at a time, as captures come, until the log holds well over a checkpoint's worth.
    const QString filler(3000, QLatin1Char('w'));
    for (int i = 0; i < 800; ++i)
        inserted(QStringLiteral("capture %1 %2").arg(i).arg(filler));
    for (int wait = 0; wait < 500 && files->syncsElsewhere(writer) == 0; ++wait)
        QThread::msleep(10);
    EXPECT_EQ(files->syncsOn(writer), 0);
    EXPECT_GT(files->syncsElsewhere(writer), 0);
    EXPECT_EQ(store->count(), 800);
    EXPECT_EQ(foundTexts("capture 799").size(), 1);
}

TEST_F(ClipStoreCheckpoints, ABatchInsertCutsTheLogBackItselfSoTheNextCaptureNeverTruncatesIt)
{
    // Before, the log stayed at the batch's size until the next commit after a checkpoint, and that
    // commit (a capture) truncated it: on a busy disk a truncation waited 0.8 s for the journal.
    const std::thread::id writer = db().locked([] { return std::this_thread::get_id(); });
    const QString wal = paths.databaseFile() + "-wal";
    const QString filler(64 * 1024, QLatin1Char('w'));
    std::vector<ClipItem> batch;
    for (int i = 0; i < 3 * Database::walSizeLimit / filler.size(); ++i)
        batch.push_back(makeItem(QStringLiteral("batch %1 %2").arg(i).arg(filler)));
    store->insertAll(batch);
    // A checkpoint queued by the batch has had its time.
    for (int wait = 0; wait < 300 && QFileInfo(wal).size() > Database::walSizeLimit; ++wait)
        QThread::msleep(10);
    EXPECT_LE(QFileInfo(wal).size(), Database::walSizeLimit);

    files->reset();
    for (int i = 0; i < 3; ++i)
        inserted(QStringLiteral("capture %1").arg(i));
    EXPECT_EQ(files->truncationsOn(writer), 0);
    EXPECT_EQ(files->logSyncsOn(writer), 0); // the cut-back log was started afresh by the checkpointer
    EXPECT_LE(QFileInfo(wal).size(), Database::walSizeLimit);
    EXPECT_EQ(store->count(), qint64(batch.size()) + 3);
    EXPECT_EQ(foundTexts("capture 2").size(), 1);
}

TEST_F(ClipStoreCheckpoints, TheCaptureAfterACheckpointThatEmptiedTheLogDoesNotSyncTheLog)
{
    // Before, the first commit after a checkpoint had copied the whole log back started the log afresh,
    // and starting it syncs its header: on a busy disk that sync held a capture for 0.3 s.
    const std::thread::id writer = this->writer();
    ASSERT_TRUE(filledTheLogOneCaptureAtATime());
    for (int wait = 0; wait < 500 && checkpointer().checkpoints() == 0; ++wait)
        QThread::msleep(10);
    ASSERT_EQ(checkpointer().checkpoints(), 1);

    files->reset();
    inserted(QStringLiteral("the next capture"));
    EXPECT_EQ(files->logSyncsOn(writer), 0);
    EXPECT_EQ(foundTexts("the next capture").size(), 1);
}

TEST_F(ClipStoreCheckpoints, ACaptureThatMeetsTheLogsFreshStartWaitsForItAndIsStored)
{
    // The checkpointer holds the write lock while it syncs the new header; a capture that comes then
    // must neither fail as busy nor sync the log itself.
    const std::thread::id writer = this->writer();
    files->holdHeaderSyncOutside(writer);
    ASSERT_TRUE(filledTheLogOneCaptureAtATime());
    for (int wait = 0; wait < 500 && !files->headerSyncHeld(); ++wait)
        QThread::msleep(10);
    ASSERT_TRUE(files->headerSyncHeld());

    files->reset();
    bool stored = false;
    std::thread capture([&] {
        try {
            inserted(QStringLiteral("the capture that met it"));
            stored = true;
        } catch (const std::exception&) {
        }
    });
    for (int wait = 0; wait < 500 && files->busyWriteLocksOn(writer) == 0; ++wait)
        QThread::msleep(10);
    EXPECT_GT(files->busyWriteLocksOn(writer), 0);
    files->release();
    capture.join();
    EXPECT_TRUE(stored);
    EXPECT_EQ(files->logSyncsOn(writer), 0);
    EXPECT_EQ(foundTexts("the capture that met it").size(), 1);
}
