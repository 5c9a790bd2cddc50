// The two deletions of many items at once: the prune of expired history and clearing the history. Both
// delete a few items at a time, each step a transaction of its own, so that what else uses the library's
// connection (the panel's first page at a summon, a capture) waits behind one short step at most, never
// behind the whole deletion.
#include "Store/ClipStore.h"

#include <algorithm>
#include <chrono>

#include "Store/Checkpointer.h"
#include "Util/Log.h"

namespace {

using Clock = std::chrono::steady_clock;

// How many items the next step deletes: doubled while steps write for less than kShort, halved when one
// writes for longer than kLong, so that a step stays a few milliseconds on any machine and for items of
// any size.
class StepSize {
public:
    static constexpr qsizetype kFirst = 50;
    static constexpr qsizetype kFewest = 5;
    static constexpr qsizetype kMost = 2000;
    static constexpr auto kShort = std::chrono::milliseconds(4);
    static constexpr auto kLong = std::chrono::milliseconds(16);

    qsizetype items() const { return items_; }
    void took(Clock::duration writing)
    {
        if (writing < kShort)
            items_ = std::min(kMost, items_ * 2);
        else if (writing > kLong)
            items_ = std::max(kFewest, items_ / 2);
    }

private:
    qsizetype items_ = kFirst;
};

QStringList idsFrom(const std::vector<Row>& rows)
{
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        if (auto id = row.value(QStringLiteral("id")).textValue())
            ids << *id;
    return ids;
}

} // namespace

qint64 ClipStore::deleteInSteps(const QString& condition, const Database::Bindings& bindings)
{
    // Each step reads the ids it deletes, so no read of them all holds the connection either (at
    // 100,000 items, reading the 66,000 expired ids took 0.47 s with the file not yet in memory).
    StepSize step;
    qint64 selected = 0;
    for (;;) {
        const QStringList ids = idsFrom(db_.query(
            QStringLiteral("SELECT id FROM items WHERE %1 LIMIT %2").arg(condition).arg(step.items()), bindings));
        if (ids.isEmpty())
            return selected;
        selected += ids.size();
        Clock::duration writing{};
        deleteItems(ids, &writing);
        step.took(writing);
    }
}

qint64 ClipStore::pruneHistory(qint64 olderThanDays)
{
    if (olderThanDays < 1)
        return 0;
    const double cutoff = now() - double(olderThanDays) * 86400.0;
    qint64 selected = 0;
    try {
        selected = deleteInSteps(QStringLiteral("is_saved=0 AND created_at < ?1"), {cutoff});
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not prune history: %s", e.what());
    }
    return selected;
}

qint64 ClipStore::deleteHistory(bool includingPinned)
{
    // Another process reading the library (a backup, a shell) never holds this up: the log it still
    // reads is cut back after it lets go.
    const Checkpointer::WithoutWaiting withoutWaiting(checkpointer_.get());
    noteClearedDuringRepair(includingPinned);
    qint64 selected = 0;
    try {
        // What is copied while the steps run stays: only rows already there are deleted.
        const qint64 newest = db_.scalarInt(QStringLiteral("SELECT MAX(rowid) AS value FROM items")).value_or(0);
        selected = deleteInSteps(includingPinned ? QStringLiteral("rowid <= ?1") : QStringLiteral("is_saved = 0 AND rowid <= ?1"),
            {SQLValue::Int{newest}});
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not delete history: %s", e.what());
    }
    // Give the space back: merging the full-text index drops the entries of deleted rows, which it
    // otherwise keeps until later merges; in WAL mode the main file shrinks only at a checkpoint.
    const auto execute = [&](const char* statement) {
        try {
            db_.execute(QString::fromLatin1(statement));
        } catch (const SQLiteError&) {
        }
    };
    execute("INSERT INTO items_fts(items_fts) VALUES('optimize');");
    execute("VACUUM;");
    try {
        tieFullTextRows(); // VACUUM may renumber rowids
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not check the full-text rows: %s", e.what());
    }
    if (checkpointer_)
        checkpointer_->cutBackUnlessRead();
    return selected;
}
