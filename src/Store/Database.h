#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "Store/Row.h"
#include "Store/SQLValue.h"
#include "Store/SQLiteError.h"
#include "Util/SerialQueue.h"

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection with its own serial queue "app.tavrix.sqlite". Every call runs its statements on
// that queue while the caller waits; a call made from a block the queue is already running (a nested
// call inside a `write` body) runs at once, so a whole transaction never interleaves with another
// thread's statements. `write` nests by savepoints.
class Database {
public:
    using Bindings = std::vector<SQLValue>;
    enum class Access { readWrite, readOnly };
    // Pages are read with read(2) into the connection's own cache, never through a memory map of the
    // file: a disk that cannot read a mapped page (a bad sector, a USB stick pulled, a network home gone)
    // raises SIGBUS and ends the process, where read(2) answers EIO and SQLite a disk I/O error.
    // The write-ahead log is cut back to this many bytes after each checkpoint that empties it: the size
    // one automatic checkpoint's worth of pages takes, so everyday writes never shrink and regrow it.
    static constexpr qint64 walSizeLimit = 4 * 1024 * 1024;
    // How long a statement waits for a lock another connection holds before it fails as busy.
    static constexpr int busyTimeoutMs = 5000;

    // throws SQLiteError::Open. A read-only connection needs the file to exist; under WAL it reads
    // alongside the writer's connection without either waiting for the other.
    explicit Database(const QString& path, Access access = Access::readWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs a script of one or more statements.
    void execute(const QString& sql);
    // Runs one statement, one step; answers the number of rows changed.
    qint64 run(const QString& sql, const Bindings& bindings = {});
    // The same for a write that changes nothing a read of the library answers (the full-text index's
    // own merges): it leaves writeCount as it was, so what was read before still stands.
    qint64 runUncounted(const QString& sql, const Bindings& bindings = {});
    std::vector<Row> query(const QString& sql, const Bindings& bindings = {});
    // Runs `insertSql` once for each row `selectSql` answers, bound with what `bind` makes of it: both
    // statements are prepared once, so a bulk copy costs one step a row. Answers the rows copied.
    qint64 copyRows(const QString& selectSql, const QString& insertSql, const std::function<Bindings(const Row&)>& bind);
    // The integer in the column "value", else "count", of the first row; empty on any failure.
    std::optional<qint64> scalarInt(const QString& sql, const Bindings& bindings = {});
    qint64 userVersion();
    void setUserVersion(qint64 version); // failures are ignored

    // Runs `body` in a transaction (outermost) or a savepoint (nested) and answers its result. A body
    // that throws undoes its level and the error reaches the caller.
    template <typename F>
    auto write(F&& body) -> decltype(body())
    {
        using R = decltype(body());
        beforeWrite();
        if constexpr (std::is_void_v<R>) {
            queue_.sync([&] { writeLevel([&] { body(); }); });
        } else {
            std::optional<R> result;
            queue_.sync([&] { writeLevel([&] { result.emplace(body()); }); });
            return std::move(*result);
        }
    }

    // Runs `body` on the queue in one read transaction, so that all its statements see the same state
    // (inside a `write` it simply joins it). Once `*stop` is true, the statement running stops with an
    // SQLiteError, and so does every later one in the body.
    template <typename F>
    auto read(F&& body, const std::atomic<bool>* stop = nullptr) -> decltype(body())
    {
        using R = decltype(body());
        if constexpr (std::is_void_v<R>) {
            queue_.sync([&] { readLevel([&] { body(); }, stop); });
        } else {
            std::optional<R> result;
            queue_.sync([&] { readLevel([&] { result.emplace(body()); }, stop); });
            return std::move(*result);
        }
    }

    // Runs `body` on the connection's queue later, without waiting for it; the connection closes only
    // after it.
    void later(std::function<void()> body) { queue_.async(std::move(body)); }
    // The same once `delay` has passed; dropped when the connection closes before that.
    void later(std::chrono::steady_clock::duration delay, std::function<void()> body) { queue_.asyncAfter(delay, std::move(body)); }
    // Drops the bodies still waiting for their delay.
    void dropDelayed() { queue_.dropWaiting(); }
    // Whether the calling thread is this connection's queue.
    bool isOnQueue() const { return queue_.isCurrent(); }

    // Runs `fn` alone on the connection's queue: the one lock that makes content-file reuse and removal
    // atomic with respect to each other and to transactions.
    template <typename F>
    auto locked(F&& fn) -> decltype(fn())
    {
        return queue_.syncResult(std::forward<F>(fn));
    }

    // Rises after every statement that can write (but those of runUncounted), every script and every end
    // of a `write`, on any thread: two equal answers mean that nothing a read answers was written through
    // this connection between them.
    quint64 writeCount() const { return writes_.load(std::memory_order_acquire); }

    // True once the stop flag of the `read` now running is set: for code that runs inside a statement of
    // that read (a function of ours), where SQLite's own check does not reach. Only on the queue.
    bool stopRequested() const { return stop_ && stop_->load(); }

    // Closes the connection, runs `whileClosed` (which may move the file) and opens the file at the same
    // path again, or at `path` when given, with the same pragmas; when `whileClosed` throws, the
    // connection opens again where it was. Throws outside the queue's own calls when a transaction is
    // open.
    void reopen(const std::function<void()>& whileClosed, const std::optional<QString>& path = std::nullopt);
    // The file the connection has open. Any thread.
    QString path() const;
    // Called on the connection's queue, in the middle of the failing call, whenever SQLite answers that
    // the file is damaged (SQLITE_CORRUPT): it may only hand the news on, not use the connection.
    void setDamageHandler(std::function<void()> handler);
    // The same when SQLite answers that the disk failed (SQLITE_IOERR).
    void setReadErrorHandler(std::function<void()> handler);

    // Whether the file at the connection's path is no longer the one it opened: another program moved
    // or replaced it. Any thread.
    bool fileReplaced() const;
    // Called before a write (`write`, `run`) made from outside the queue when another file now stands at
    // the connection's path (not when there is none), on the writer's thread, before the write reaches
    // the queue: it may reopen the connections of the file (`reopen`), and the write then goes to the
    // file it opened. Set it before the connection is shared.
    void setReplacedHandler(std::function<void()> handler) { replacedHandler_ = std::move(handler); }
    // Whether another file stands at the connection's path. Any thread.
    bool fileReplacedByAnother() const;

    // Levels of `write` now open; 0 outside any transaction.
    int transactionDepth();
    // The raw connection, for diagnostics and tests (tracing, authorizers). Use it only on the queue.
    sqlite3* rawHandle() const { return handle_; }

private:
    class Statement;
    class Level;

    void writeLevel(const std::function<void()>& body);
    void readLevel(const std::function<void()>& body, const std::atomic<bool>* stop);
    Statement prepare(const QString& sql, const Bindings& bindings, bool counted = true);
    qint64 step(const QString& sql, const Bindings& bindings, bool counted);
    void bind(sqlite3_stmt* statement, const Bindings& bindings, const QString& sql);
    void executeUnsafe(const QString& sql);
    void openConnection(); // throws SQLiteError::Open
    void rememberFile();   // which file the connection opened (fileReplaced)
    // Hands a replaced file to the handler, from outside the queue.
    void beforeWrite();
    QString lastError() const;
    // Marks the connection after a failure with SQLite's result code (see the definition).
    void noteFailure(int code);
    SQLiteError stepError(int code);
    void countWrite();

    mutable std::mutex pathLock_; // path_ changes on the queue (reopen) and is read on any thread
    QString path_;
    const Access access_;
    sqlite3* handle_ = nullptr;
    std::function<void()> damageHandler_;
    std::function<void()> readErrorHandler_;
    std::function<void()> replacedHandler_;
    int transactionDepth_ = 0;
    std::atomic<quint64> writes_{0};
    std::atomic<quint64> device_{0}, inode_{0}; // of the file opened
    const std::atomic<bool>* stop_ = nullptr; // of the read now running
    SerialQueue queue_{"app.tavrix.sqlite"};  // last: its thread stops before what its blocks use
};
