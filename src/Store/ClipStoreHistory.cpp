// The two deletions of many items at once: the prune of expired history and clearing the history. Both
// delete a few items at a time, each step a transaction of its own, so that what else uses the library's
// connection (the panel's first page at a summon, a capture) waits behind one short step at most, never
// behind the whole deletion.
#include "Store/ClipStore.h"

#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <functional>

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
    // One merge of the full-text index after the last step, not one beside every step, and none when
    // nothing was deleted (the launch's prune, most days).
    fullTextMerge_.hold();
    qint64 deleted = 0;
    const auto mergeAfter = qScopeGuard([this, &deleted] {
        fullTextMerge_.release();
        if (deleted > 0)
            fullTextMerge_.soon();
    });
    StepSize step;
    qint64 selected = 0;
    for (;;) {
        const QStringList ids = idsFrom(db_.query(
            QStringLiteral("SELECT id FROM items WHERE %1 LIMIT %2").arg(condition).arg(step.items()), bindings));
        if (ids.isEmpty())
            return selected;
        selected += ids.size();
        Clock::duration writing{};
        deleted += deleteItems(ids, &writing, false);
        step.took(writing);
    }
}

qint64 ClipStore::pruneHistory(qint64 olderThanDays)
{
    if (olderThanDays < 1)
        return 0;
    const double cutoff = now() - double(olderThanDays) * 86400.0;
    noteClearedDuringRepair({false, cutoff, true});
    qint64 selected = 0;
    try {
        selected = deleteInSteps(QStringLiteral("is_saved=0 AND created_at < ?1"), {cutoff});
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not prune history: %s", e.what());
    }
    return selected;
}

namespace {

// The record of a clearing under way, in the library itself: written before its first step and removed
// after its last, so that one cut short (a kill, a crash, a logout) is finished at the next start.
const QString kClearingKey = QStringLiteral("clearing");

QString clearingRecord(bool includingPinned, qint64 newest)
{
    return QStringLiteral("%1 %2").arg(includingPinned ? QStringLiteral("all") : QStringLiteral("unpinned")).arg(newest);
}

} // namespace

qint64 ClipStore::deleteHistory(bool includingPinned)
{
    noteClearedDuringRepair({includingPinned, now()});
    // What is copied while the steps run stays: only rows already there are deleted, those up to the
    // newest one now.
    qint64 newest = 0;
    try {
        newest = db_.scalarInt(QStringLiteral("SELECT MAX(rowid) AS value FROM items")).value_or(0);
        // A row copied from now on goes above the mark, though the steps delete the rows below it
        // newest first; one copied before this line is above it already.
        rowidFloor_ = std::max(rowidFloor_.load(), newest);
        db_.write([&] {
            db_.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS library_state (key TEXT PRIMARY KEY, value);"));
            db_.run(QStringLiteral("INSERT OR REPLACE INTO library_state (key, value) VALUES (?1, ?2)"),
                {kClearingKey, clearingRecord(includingPinned, newest)});
        });
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not record the clearing of the history: %s", e.what());
    }
    const qint64 selected = clearHistory(includingPinned, QStringLiteral("rowid <= ?1"), {SQLValue::Int{newest}});
    removeDamagedCopiesAfter(selected);
    return selected;
}

qint64 ClipStore::deleteHistory(bool includingPinned, double copiedBefore)
{
    return clearHistory(includingPinned, QStringLiteral("created_at < ?1"), {copiedBefore});
}

std::optional<ClipStore::Clearing> ClipStore::clearingUnderWay()
{
    std::optional<QString> record;
    try {
        for (const Row& row : db_.query(QStringLiteral("SELECT value FROM library_state WHERE key = ?1"), {kClearingKey}))
            record = row.value(QStringLiteral("value")).textValue();
    } catch (const SQLiteError&) {
        return std::nullopt; // no table, no record
    }
    if (!record)
        return std::nullopt;
    return Clearing{record->section(QLatin1Char(' '), 0, 0) == QLatin1String("all"),
        record->section(QLatin1Char(' '), 1, 1).toLongLong()};
}

std::optional<qint64> ClipStore::finishClearing()
{
    const std::optional<Clearing> clearing = clearingUnderWay();
    if (!clearing)
        return std::nullopt;
    rowidFloor_ = std::max(rowidFloor_.load(), clearing->mark);
    Log::info(Log::store(), "finishing the clearing of the history that was cut short");
    const qint64 selected = clearHistory(clearing->includingPinned, QStringLiteral("rowid <= ?1"), {SQLValue::Int{clearing->mark}});
    removeDamagedCopiesAfter(selected);
    return selected;
}

qint64 ClipStore::clearHistory(bool includingPinned, const QString& condition, const Database::Bindings& bindings)
{
    // Another process reading the library (a backup, a shell) never holds this up: the log it still
    // reads is cut back after it lets go.
    const Checkpointer::WithoutWaiting withoutWaiting(withoutWaiting_);
    // Its 'optimize' below merges the full-text index at once: no merge in steps meanwhile.
    fullTextMerge_.hold();
    const auto mergeHeld = qScopeGuard([this] { fullTextMerge_.release(); });
    qint64 selected = 0;
    try {
        selected = deleteInSteps(includingPinned ? condition : QStringLiteral("is_saved = 0 AND ") + condition, bindings);
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not delete history: %s", e.what());
    }
    // Give the space back: merging the full-text index drops the entries of deleted rows, which it
    // otherwise keeps until later merges; in WAL mode the main file shrinks only at a checkpoint.
    const auto execute = [&](const std::function<void()>& statement) {
        try {
            statement();
        } catch (const SQLiteError&) {
        }
    };
    try {
        db_.execute(QStringLiteral("INSERT INTO items_fts(items_fts) VALUES('optimize');"));
        fullTextMerge_.noteMerged();
        fullTextMerge_.dropEmptyLevels(); // the two levels 'optimize' adds
    } catch (const SQLiteError& e) {
        // Still recorded as due: the next deletion or opening merges it.
        Log::warning(Log::store(), "could not merge the full-text index after clearing the history: %s", e.what());
    }
    // Done: what is left, the compaction, renumbers the rows the record names.
    execute([&] { db_.run(QStringLiteral("DELETE FROM library_state WHERE key = ?1"), {kClearingKey}); });
    execute([&] { db_.execute(QStringLiteral("VACUUM;")); });
    try {
        tieFullTextRows(); // VACUUM may renumber rowids
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not check the full-text rows: %s", e.what());
    }
    db_.locked([&] {
        if (checkpointer_)
            checkpointer_->cutBackUnlessRead();
    });
    return selected;
}
