// Deleted words leave the full-text index. FTS5 records a deletion as an entry of its own beside the
// deleted row's, both holding the row's words, until a merge whose output is the oldest segment drops
// the two; SQLite 3.40 has no option that removes them at once. So after a deletion the index is merged
// into one segment, a bounded number of pages a step, each step a transaction of its own on the
// library's queue: a capture or the panel's read waits for one step at most, never for the merge.
//
// The first step of a merge gathers every segment onto one level ('merge' with a negative count); the
// later steps go on with that merge ('merge' with a positive count), so a copy stored between two steps
// adds a segment of its own and does not start the merge again. A deletion made after the first step
// is merged by another merge right after. Each such merge puts the index one level above the highest
// and leaves the levels below it empty; once it is done the empty levels are dropped from the
// structure record (FullTextStructure), as they are at the opening, so the levels stay a few whatever
// the number of deletions (at 2,000, FTS5 reads the index as damaged).
//
// A merge begins a short pause after the last deletion (kPause, bounded by kLongestWait), so that
// deletions made one after another share it; one made while a merge runs is merged by the next, after
// the same pause.
//
// secure_delete zeroes the pages the merge lets go, and the log, which still holds their old copies,
// is cut back once it is done. None of these writes changes an item: none counts as a write
// (Database::runUncounted), so a page the panel read before still stands.
#include "Store/FullTextMerge.h"

#include <sqlite3.h>

#include <algorithm>

#include "Store/Checkpointer.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"

namespace {

// Pages one step writes: at 100,000 items a step takes a few milliseconds (bench/README.md).
constexpr qint64 kMergePages = 100;

// The lowest levels keep their places, so that new segments still flow up through the levels of their
// size; the empty ones above them are dropped.
constexpr std::size_t kKeptLevels = 8;

// Recorded in the deletion's own transaction and dropped once the merge is done, so that a merge cut
// short by a quit or a kill is finished after the next opening.
const QString kMergeDueKey = QStringLiteral("fullTextMergeDue");

const QString kStructure = QStringLiteral("SELECT block FROM items_fts_data WHERE id = 10");

} // namespace

void FullTextMerge::noteDue()
{
    ++deletions_; // on the queue, inside the deletion's transaction
    lastDeletion_ = Clock::now();
    if (!firstNotGathered_)
        firstNotGathered_ = lastDeletion_;
    // A library of a later version may have no such table; the merge then runs in this session only.
    if (store_.hasLibraryState())
        store_.db_.runUncounted(QStringLiteral("INSERT OR REPLACE INTO library_state (key, value) VALUES (?1, 1)"), {kMergeDueKey});
}

void FullTextMerge::noteMerged()
{
    if (store_.hasLibraryState())
        store_.db_.runUncounted(QStringLiteral("DELETE FROM library_state WHERE key = ?1"), {kMergeDueKey});
}

void FullTextMerge::whenDue()
{
    try {
        if (store_.hasLibraryState()
            && !store_.db_.query(QStringLiteral("SELECT 1 FROM library_state WHERE key = ?1"), {kMergeDueKey}).empty())
            soon();
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "could not read whether the full-text index is to be merged: %s", e.what());
    }
}

void FullTextMerge::soon()
{
    // A deletion committed before the merge's first step is merged by it; one committed later counts
    // in deletions_ and the merge gathers again after its pause, or finds `merging_` false and makes
    // one due.
    if (holding_ > 0 || merging_.exchange(true))
        return;
    store_.db_.later([this] { waitForPause(++chain_); });
}

bool FullTextMerge::ended(quint64 chain)
{
    if (chain != chain_)
        return true;
    if (store_.closing_)
        merging_ = false;
    return store_.closing_;
}

void FullTextMerge::waitForPause(quint64 chain)
{
    if (ended(chain))
        return;
    const Clock::time_point now = Clock::now();
    const Clock::time_point due = std::min(lastDeletion_.value_or(now) + std::chrono::milliseconds(pauseMilliseconds_.load()),
        firstNotGathered_.value_or(now) + kLongestWait);
    if (!hurried_ && due > now) {
        store_.db_.later(due - now, [this, chain] { waitForPause(chain); });
        return;
    }
    stepOn(chain);
}

void FullTextMerge::stepOn(quint64 chain)
{
    if (ended(chain))
        return;
    switch (step()) {
    case Step::more:
        store_.db_.later([this, chain] { stepOn(chain); }); // behind what was asked for meanwhile
        return;
    case Step::afterPause:
        waitForPause(chain);
        return;
    case Step::done:
        hurried_ = false;
        merging_ = false;
        return;
    }
}

void FullTextMerge::await()
{
    if (merging_)
        store_.db_.later([this] {
            if (!merging_)
                return;
            hurried_ = true;
            const quint64 chain = ++chain_;
            if (gathered_)
                stepOn(chain); // under way: it goes on
            else
                waitForPause(chain);
        });
    store_.awaitSteps(merging_);
}

std::optional<FullTextStructure> FullTextMerge::structure()
{
    for (const Row& row : store_.db_.query(kStructure))
        if (auto block = row.value(QStringLiteral("block")).blobValue())
            return FullTextStructure::decode(*block);
    return std::nullopt;
}

FullTextMerge::Step FullTextMerge::step()
{
    // A library under repair is merged once the repaired one has taken its place (DamageRepair::end).
    if (store_.isRecovering()) {
        gathered_.reset();
        return Step::done;
    }
    Database& db = store_.db_;
    try {
        sqlite3* handle = db.rawHandle();
        const sqlite3_int64 before = sqlite3_total_changes64(handle);
        const bool gathering = !gathered_;
        if (gathering) {
            // Deletions that keep coming gather again and again before one merge is done.
            dropEmptyLevels();
            gathered_ = deletions_.load();
            firstNotGathered_.reset();
            // A positive count goes on with a merge under way once no lower level holds two segments
            // or more; with FTS5's default of four it could wait behind three.
            // Written once: each write of FTS5's settings makes every connection read them again.
            if (db.scalarInt(QStringLiteral("SELECT v AS value FROM items_fts_config WHERE k = 'usermerge'")) != 2)
                db.runUncounted(QStringLiteral("INSERT INTO items_fts(items_fts, rank) VALUES('usermerge', 2)"));
        }
        db.runUncounted(QStringLiteral("INSERT INTO items_fts(items_fts, rank) VALUES('merge', ?1)"),
            {SQLValue::Int{gathering ? -kMergePages : kMergePages}});
        const bool wrote = sqlite3_total_changes64(handle) - before >= 2;
        const std::optional<FullTextStructure> record = structure();
        const bool underWay = record
            ? std::any_of(record->levels.begin(), record->levels.end(), [](const auto& level) { return level.merging > 0; })
            : wrote; // a record this build cannot read: until a step finds nothing to merge
        if (underWay) {
            if (!wrote)
                gathered_.reset(); // a step that could not go on gathers anew
            return Step::more;
        }
        if (*gathered_ != deletions_.load()) {
            gathered_.reset(); // deleted after the first step: their words are still in
            return Step::afterPause;
        }
        gathered_.reset();
        noteMerged();
        dropEmptyLevels();
        if (store_.checkpointer_)
            store_.checkpointer_->cutBackUnlessRead();
    } catch (const SQLiteError& e) {
        gathered_.reset();
        Log::warning(Log::store(), "could not merge the full-text index after a deletion: %s", e.what());
    }
    return Step::done;
}

void FullTextMerge::dropEmptyLevels()
{
    // Nothing in a library of a later version is changed.
    if (store_.db_.userVersion() > ClipStore::schemaVersion)
        return;
    try {
        if (!store_.db_.scalarInt(QStringLiteral("SELECT COUNT(*) AS count FROM sqlite_master WHERE name = 'items_fts_data'")).value_or(0))
            return; // a new library, before its schema
        std::optional<FullTextStructure> record = structure();
        if (!record || !record->dropEmptyLevels(kKeptLevels))
            return;
        // Written through a connection of its own: FTS5 keeps the record it read last on each
        // connection and reads it again only once another connection has changed the file.
        Database other(store_.databaseFile());
        other.write([&] {
            // Read again under the write lock: another process may have changed it meanwhile.
            for (const Row& row : other.query(kStructure)) {
                const auto block = row.value(QStringLiteral("block")).blobValue();
                std::optional<FullTextStructure> current = block ? FullTextStructure::decode(*block) : std::nullopt;
                if (current && current->dropEmptyLevels(kKeptLevels))
                    other.run(QStringLiteral("UPDATE items_fts_data SET block = ?1 WHERE id = 10"), {SQLValue::Blob{current->encode()}});
            }
        });
    } catch (const SQLiteError& e) {
        if (e.isCorrupt())
            throw; // damage, for the opening's or the merge's own handling
        Log::warning(Log::store(), "could not drop the empty levels of the full-text index: %s", e.what());
    }
}
