#include "Store/Checkpointer.h"

#include <sqlite3.h>

#include "Util/Log.h"

Checkpointer::Checkpointer(const QString& databasePath) : db_(databasePath)
{
}

Checkpointer::~Checkpointer() = default; // the queue finishes its blocks before the connection closes

void Checkpointer::attach(Database& writer)
{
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
}

void Checkpointer::logGrew(int pages)
{
    // Called inside the writer's commit: it only queues the work, once however many commits ask.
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
