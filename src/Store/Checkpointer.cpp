#include "Store/Checkpointer.h"

#include <sqlite3.h>

#include "Util/Log.h"

Checkpointer::Checkpointer(const QString& databasePath) : db_(databasePath)
{
}

Checkpointer::~Checkpointer() = default; // the queue finishes its blocks before the connection closes

void Checkpointer::attach(Database& writer)
{
    sqlite3_exec(writer.rawHandle(), "PRAGMA journal_size_limit=-1;", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(writer.rawHandle(),
        [](void* self, sqlite3*, const char*, int pages) {
            static_cast<Checkpointer*>(self)->logGrew(pages);
            return SQLITE_OK;
        },
        this);
}

void Checkpointer::detach(Database& writer)
{
    sqlite3_wal_hook(writer.rawHandle(), nullptr, nullptr);
    const QByteArray limit = "PRAGMA journal_size_limit=" + QByteArray::number(Database::walSizeLimit) + ";";
    sqlite3_exec(writer.rawHandle(), limit.constData(), nullptr, nullptr, nullptr);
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
        if (queue_.syncResult([this] { return cutBack(); }))
            pagesBefore_ = 0;
        return;
    }
    // Otherwise it only queues the work, once however many commits ask.
    if (pages < kPages || queued_.exchange(true))
        return;
    queue_.async([this] {
        queued_ = false;
        try {
            // Passive: copies what no reader still needs, and never makes the writer or a reader wait.
            db_.execute(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
            ++done_;
        } catch (const SQLiteError& e) {
            Log::warning(Log::store(), "could not checkpoint the library: %s", e.what());
        }
    });
}

bool Checkpointer::cutBack()
{
    try {
        // Waits (the busy timeout) for readers still on the log; "busy" 1 means they held on.
        const auto rows = db_.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        ++done_;
        return !rows.empty() && rows.front().value(QStringLiteral("busy")) == SQLValue(0);
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "could not cut back the library's log: %s", e.what());
        return false;
    }
}
