// Deleted words leave the full-text index. FTS5 records a deletion as an entry of its own beside the
// deleted row's, both holding the row's words, until a merge whose output is the oldest segment drops
// the two; SQLite 3.40 has no option that removes them at once. So after a deletion the index is merged
// into one segment, a bounded number of pages a step, each step a transaction of its own on the
// library's queue: a capture or the panel's read waits for one step at most, never for the merge.
// secure_delete zeroes the pages the merge lets go, and the log, which still holds their old copies,
// is cut back once it is done.
#include <sqlite3.h>

#include "Store/Checkpointer.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"

namespace {

// Pages one step writes: at 100,000 items a step takes a few milliseconds (bench/README.md).
constexpr qint64 kMergePages = 100;

// Recorded in the deletion's own transaction and dropped once the merge is done, so that a merge cut
// short by a quit or a kill is finished after the next opening.
const QString kMergeDueKey = QStringLiteral("fullTextMergeDue");

} // namespace

void ClipStore::noteFullTextMergeDue()
{
    // A library of a later version may have no such table; the merge then runs in this session only.
    if (hasLibraryState())
        db_.run(QStringLiteral("INSERT OR REPLACE INTO library_state (key, value) VALUES (?1, 1)"), {kMergeDueKey});
}

void ClipStore::noteFullTextMerged()
{
    if (hasLibraryState())
        db_.run(QStringLiteral("DELETE FROM library_state WHERE key = ?1"), {kMergeDueKey});
}

void ClipStore::mergeFullTextWhenDue()
{
    try {
        if (hasLibraryState() && !db_.query(QStringLiteral("SELECT 1 FROM library_state WHERE key = ?1"), {kMergeDueKey}).empty())
            mergeFullTextSoon();
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "could not read whether the full-text index is to be merged: %s", e.what());
    }
}

void ClipStore::mergeFullTextSoon()
{
    // A deletion committed before a step is merged by it or a later one; one committed after the last
    // step finds `merging_` false and starts the merge again.
    if (holdingMerge_ > 0 || merging_.exchange(true))
        return;
    inSteps(merging_, [this] { return mergeFullTextStep(); });
}

bool ClipStore::mergeFullTextStep()
{
    // A library under repair is merged once the repaired one has taken its place (DamageRepair::end).
    if (isRecovering())
        return false;
    try {
        sqlite3* handle = db_.rawHandle();
        const sqlite3_int64 before = sqlite3_total_changes64(handle);
        // A negative count merges the segments of every level together, as 'optimize' does at once.
        db_.run(QStringLiteral("INSERT INTO items_fts(items_fts, rank) VALUES('merge', ?1)"), {SQLValue::Int{-kMergePages}});
        // A step that found nothing to merge counts fewer than two changes.
        if (sqlite3_total_changes64(handle) - before >= 2)
            return true;
        noteFullTextMerged();
        if (checkpointer_)
            checkpointer_->cutBackUnlessRead();
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "could not merge the full-text index after a deletion: %s", e.what());
    }
    return false;
}
