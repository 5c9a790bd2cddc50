#pragma once

#include <QString>
#include <atomic>
#include <memory>

#include "Store/Database.h"
#include "Util/SerialQueue.h"

// Copies the write-ahead log back into the database file on a connection and thread of its own, so that
// a write never waits for it: a checkpoint syncs the file, which on a busy disk takes up to seconds, and
// SQLite would otherwise run it inside the commit that fills the log. The writer's connection keeps no
// checkpoint of its own; `attach` makes it ask this one after each commit.
class Checkpointer {
public:
    // The log's length in pages at which a checkpoint starts: SQLite's own default.
    static constexpr int kPages = 1000;

    // throws SQLiteError::Open.
    explicit Checkpointer(const QString& databasePath);
    // Runs a checkpoint still queued, then stops.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Makes `writer` hand its checkpoints here, from now until `detach`. Call on its queue.
    void attach(Database& writer);
    static void detach(Database& writer);

    // Checkpoints run so far, for tests.
    int checkpoints() const { return done_.load(); }

private:
    void logGrew(int pages);

    Database db_;
    std::atomic<bool> queued_{false};
    std::atomic<int> done_{0};
    SerialQueue queue_{"app.tavrix.checkpoint"};
};
