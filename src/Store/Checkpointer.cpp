#include "Store/Checkpointer.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <sqlite3.h>
#include <thread>

#include "Store/LockYield.h"
#include "Util/Log.h"

namespace {

// Whether a checkpoint's answer says it copied the whole log back (a log of 0 frames has nothing to
// start afresh).
bool emptied(const std::vector<Row>& rows)
{
    if (rows.empty() || rows.front().value(QStringLiteral("busy")) != SQLValue(0))
        return false;
    const std::optional<qint64> log = rows.front().value(QStringLiteral("log")).intValue();
    const std::optional<qint64> copied = rows.front().value(QStringLiteral("checkpointed")).intValue();
    return log && copied && *log > 0 && *copied == *log;
}

// SQLite's own waits between tries of a busy statement, in milliseconds; the last one repeats.
constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
constexpr int kSteps = int(std::size(kDelays));

// How long SQLite's own handler has waited before its try number `tries`.
constexpr int waitedBefore(int tries)
{
    int waited = 0;
    for (int n = 0; n < tries; ++n)
        waited += kDelays[std::min(n, kSteps - 1)];
    return waited;
}
static_assert(waitedBefore(12) == 328 && waitedBefore(13) == 428);

// A busy handler's wait for a lock another connection holds: background work of the library's own that
// holds it lets go (LockYield), anyone else gets SQLite's own waits and timeout. Answers whether to try
// again.
int waitForLock(int tries)
{
    LockYield::askToLetGo();
    const int delay = std::min(kDelays[std::min(tries, kSteps - 1)], Database::busyTimeoutMs - waitedBefore(tries));
    if (delay <= 0)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return 1;
}

} // namespace

Checkpointer::Checkpointer(const QString& databasePath, const std::atomic<int>& withoutWaiting)
    : db_(databasePath), withoutWaiting_(withoutWaiting)
{
    // Its own one-page writes never run a checkpoint inside them.
    db_.locked([this] { sqlite3_wal_autocheckpoint(db_.rawHandle(), 0); });
}

Checkpointer::~Checkpointer() = default; // the queue finishes its blocks before the connection closes

void Checkpointer::attach(Database& writer)
{
    Q_ASSERT(writer.isOnQueue());
    sqlite3_exec(writer.rawHandle(), "PRAGMA journal_size_limit=-1;", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(writer.rawHandle(),
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<Checkpointer*>(self)->logGrew(pages);
            return SQLITE_OK;
        },
        this);
    sqlite3_busy_handler(writer.rawHandle(),
        [](void* self, int tries) { return static_cast<Checkpointer*>(self)->writerBusy(tries); }, this);
}

void Checkpointer::detach(Database& writer)
{
    Q_ASSERT(writer.isOnQueue());
    sqlite3_wal_hook(writer.rawHandle(), nullptr, nullptr);
    sqlite3_busy_timeout(writer.rawHandle(), Database::busyTimeoutMs);
    const QByteArray limit = "PRAGMA journal_size_limit=" + QByteArray::number(Database::walSizeLimit) + ";";
    sqlite3_exec(writer.rawHandle(), limit.constData(), nullptr, nullptr, nullptr);
}

bool Checkpointer::cutBackUnlessRead()
{
    return queue_.syncResult([this] { return cutBack(false, false); });
}

void Checkpointer::logGrew(int pages)
{
    // Called on the writer's thread once its commit is done and its locks are let go. A log that is
    // shorter than before was started afresh by this commit.
    const int added = pages >= pagesBefore_ ? pages - pagesBefore_ : pages;
    pagesBefore_ = pages;
    if (added >= kPages) {
        // A bulk write: it waits for the log to be emptied and cut back, on this thread, after any
        // checkpoint already under way.
        const bool waitForReaders = withoutWaiting_ == 0;
        if (queue_.syncResult([this, waitForReaders] { return cutBack(waitForReaders, true); }))
            pagesBefore_ = 0;
        return;
    }
    // Otherwise it only queues the work, once however many commits ask: a cut back when one is due,
    // else a passive checkpoint.
    if (pages < kPages || queued_.exchange(true))
        return;
    queue_.async([this] {
        queued_ = false;
        if (cutBackDue_) {
            cutBack(false, true);
            return;
        }
        try {
            // Passive: copies what no reader still needs, and never makes the writer or a reader wait.
            if (emptied(db_.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"))))
                startLogAfresh();
            ++done_;
        } catch (const SQLiteError& e) {
            Log::warning(Log::store(), "could not checkpoint the library: %s", e.what());
        }
    });
}

bool Checkpointer::cutBack(bool waitForReaders, bool startAfresh)
{
    try {
        // Waits (the busy timeout) for readers still on the log, when it may; "busy" 1 means they held on.
        const auto rows = db_.locked([&] {
            // Without a busy timeout SQLite answers at once when a reader still needs the log.
            sqlite3* handle = db_.rawHandle();
            if (waitForReaders)
                sqlite3_busy_handler(handle, [](void*, int tries) { return waitForLock(tries); }, nullptr);
            else
                sqlite3_busy_timeout(handle, 0);
            struct Restore {
                sqlite3* handle;
                ~Restore() { sqlite3_busy_timeout(handle, Database::busyTimeoutMs); }
            } restore{handle};
            return db_.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        });
        const bool cut = !rows.empty() && rows.front().value(QStringLiteral("busy")) == SQLValue(0);
        cutBackDue_ = !cut;
        if (cut && startAfresh)
            startLogAfresh(); // the emptied file grows again here, not in the next capture
        ++done_;
        return cut;
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "could not cut back the library's log: %s", e.what());
        cutBackDue_ = true;
        return false;
    }
}

void Checkpointer::startLogAfresh()
{
    // The first write after the log was copied back starts it from its first frame, and syncs its header
    // before that frame. The library's version written back unchanged is the smallest write there is,
    // one page; readers and the writer see nothing new. When a reader still holds the old log, SQLite
    // appends the page instead, and the log is started afresh after a later checkpoint.
    try {
        db_.write([&] {
            {
                std::lock_guard guard(writing_);
                ownWrite_ = true; // from the moment this connection holds the write lock
            }
            const std::optional<qint64> version = db_.scalarInt(QStringLiteral("SELECT user_version AS value FROM pragma_user_version"));
            if (!version)
                throw SQLiteError::Step(QStringLiteral("the library's version could not be read"));
            db_.execute(QStringLiteral("PRAGMA user_version=%1;").arg(*version));
        });
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "could not start the library's log afresh: %s", e.what());
    }
    {
        std::lock_guard guard(writing_);
        ownWrite_ = false;
    }
    wrote_.notify_all();
}

int Checkpointer::writerBusy(int tries)
{
    // On the writer's thread, which holds no lock while it waits. Behind this connection's own write it
    // waits for that write's end and tries again at once: the write lasts as long as the header's sync,
    // which the writer would otherwise have made itself.
    {
        std::unique_lock guard(writing_);
        if (ownWrite_) {
            wrote_.wait_for(guard, std::chrono::milliseconds(Database::busyTimeoutMs), [this] { return !ownWrite_; });
            return 1;
        }
    }
    // Any other holder of the lock (a bulk checkpoint, the library check, another process).
    return waitForLock(tries);
}
