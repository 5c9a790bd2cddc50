#pragma once

#include <sqlite3.h>

#include "Store/Checkpointer.h"
#include "Store/ClipStore.h"

// The store's own connections, for tests and benchmarks that look at or hold the database itself (its
// schema, raw statements, a hook on the connection the store writes on).
struct ClipStoreInternals {
    static Database& database(ClipStore& store) { return store.db_; }
    static Database& searchDatabase(ClipStore& store) { return store.searchDatabase(); }
    // The checkpointer the store's writes hand their checkpoints to; null when it could not open.
    static Checkpointer* checkpointer(ClipStore& store) { return store.checkpointer_.get(); }
    // What a repair does to the checkpointer: the one of the file the store had open goes, and one of
    // the file it has open now comes. On the store's queue or off it.
    static void replaceCheckpointer(ClipStore& store)
    {
        store.stopCheckpoints();
        store.installRanking();
    }
    // The copies the library could not take yet.
    static PendingCopies& pendingCopies(ClipStore& store) { return store.pending_; }
    // Waits until the full-text merge that follows a deletion is done.
    static void awaitFullTextMerge(ClipStore& store) { store.fullTextMerge_.await(); }
    // How long after a deletion its merge begins.
    static void setFullTextMergePause(ClipStore& store, std::chrono::milliseconds pause) { store.fullTextMerge_.setPause(pause); }
    // The levels of the full-text index's structure record; -1 when it cannot be read.
    static int fullTextLevels(ClipStore& store)
    {
        const auto structure = store.fullTextMerge_.structure();
        return structure ? int(structure->levels.size()) : -1;
    }
    // Waits until the sweep of the content files is done.
    static void awaitContentFileSweep(ClipStore& store) { store.contentFileSweep_.await(); }
    // Waits until the full-text letters of an earlier build's rows are rewritten.
    static void awaitLettersRewrite(ClipStore& store) { store.awaitLettersRewrite(); }
    // What one step of the content files' sweep does with the files it looked at.
    static qint64 removeUnreferencedFiles(ClipStore& store, const QStringList& candidates)
    {
        return store.removeUnreferencedFiles(candidates);
    }
    // Waits until the indexes of the content files' paths are made.
    static void awaitContentPathIndexes(ClipStore& store) { store.awaitLater(); }
    // How SQLite runs the sweep's query of the references of `files` paths.
    static QStringList referencesQueryPlan(ClipStore& store, qsizetype files)
    {
        Database::Bindings paths;
        for (qsizetype i = 0; i < files; ++i)
            paths.emplace_back(QStringLiteral("Blobs/00/%1.png").arg(i));
        QStringList plan;
        for (const Row& row : store.db_.query("EXPLAIN QUERY PLAN " + ClipStore::referencesQuery(files), paths))
            plan << row.value("detail").textValue().value_or(QString());
        return plan;
    }
    // Pages the store's own connection read from the file since it opened.
    static int pagesReadSinceOpening(ClipStore& store)
    {
        Database& db = store.db_;
        return db.locked([&] {
            int current = 0, highest = 0;
            sqlite3_db_status(db.rawHandle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 0);
            return current;
        });
    }
};
