#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Store/Database.h"
#include "Util/SerialQueue.h"

// Copies the write-ahead log back into the database file on a connection and thread of its own, so that
// a write never waits for it: a checkpoint syncs the file, which on a busy disk takes up to seconds, and
// SQLite would otherwise run it inside the commit that fills the log. The writer's connection keeps no
// checkpoint of its own; `attach` makes it ask this one after each commit.
//
// Nor does an everyday commit cut the log back: SQLite would truncate the file inside the first commit
// after a checkpoint, and a truncation waits for the file system's journal, which on a busy disk took
// one capture 0.8 s. The log is cut back instead by the write that grew it: a transaction that alone
// adds a checkpoint's worth of pages (a batch insert, a deletion of many items) waits, before it
// returns, for a checkpoint here that empties and truncates the log. Everyday writes then reuse the
// file from its start without changing its length.
//
// Nor does an everyday commit start the log afresh: once a checkpoint has copied the whole log back,
// the next commit would start it from its first frame and sync its new header first, which on a busy
// disk held captures for 0.3 s. A write of this connection's own starts it right after the checkpoint,
// and a writer that meets that write waits for its end, woken by it, as it would for its own sync.
class Checkpointer {
public:
    // The log's length in pages at which a checkpoint starts: SQLite's own default.
    static constexpr int kPages = 1000;

    // `withoutWaiting` counts the work alive that no cut back may wait for (WithoutWaiting). It belongs
    // to the checkpointer's owner and outlives it: an owner replaces its checkpointer (a repair, a
    // replaced file) while such work runs. throws SQLiteError::Open.
    Checkpointer(const QString& databasePath, const std::atomic<int>& withoutWaiting);
    // Runs a checkpoint still queued, then stops.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Makes `writer` hand its checkpoints here, from now until `detach`. Call on its queue.
    void attach(Database& writer);
    static void detach(Database& writer);

    // Checkpoints run so far, each counted once the log it emptied has been started afresh, for tests.
    int checkpoints() const { return done_.load(); }

    // While one lives, no cut back of a checkpointer made with its count waits for another connection's
    // reader, also not the one a bulk write asks for: a log that a reader still needs is cut back after
    // a later commit instead. For work that must not wait on other processes (clearing the history).
    class WithoutWaiting {
    public:
        explicit WithoutWaiting(std::atomic<int>& count) : count_(count) { ++count_; }
        ~WithoutWaiting() { --count_; }
        WithoutWaiting(const WithoutWaiting&) = delete;
        WithoutWaiting& operator=(const WithoutWaiting&) = delete;

    private:
        std::atomic<int>& count_;
    };

    // Empties the log and cuts it back to nothing now, unless a reader still needs it (then after a
    // later commit); waits for the checkpoints queued before, never for a reader. For a write made of
    // many small transactions, none of which alone asks for a cut back, that leaves the library as small
    // as it gets (clearing the history). Answers whether the log was cut back.
    bool cutBackUnlessRead();

private:
    void logGrew(int pages);
    // Copies the log back and truncates it, then starts it afresh when `startAfresh`; answers whether
    // SQLite could copy and truncate. Waits for the readers still on the log (the busy timeout) only
    // when `waitForReaders`; a cut back that fails is tried again after a later commit.
    bool cutBack(bool waitForReaders, bool startAfresh);
    // After a checkpoint that copied the whole log back: the write that starts it afresh.
    void startLogAfresh();
    // SQLite's busy handler on the writer's connection; answers whether to try again.
    int writerBusy(int tries);

    Database db_;
    int pagesBefore_ = 0; // the log's length after the writer's previous commit; only on its queue
    std::atomic<bool> queued_{false};
    const std::atomic<int>& withoutWaiting_; // WithoutWaiting scopes alive
    std::atomic<bool> cutBackDue_{false}; // a cut back failed and is tried after the next commit
    std::atomic<int> done_{0};
    std::mutex writing_;
    std::condition_variable wrote_;
    bool ownWrite_ = false; // this connection holds the write lock; guarded by writing_
    SerialQueue queue_{"app.tavrix.checkpoint"};
};
