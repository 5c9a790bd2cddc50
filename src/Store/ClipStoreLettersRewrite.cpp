// The full-text column of letters (UnspacedRuns) of rows indexed by an earlier build is in an earlier
// form (its runs joined, so that a phrase of letters matched across two of them). Such a library is
// brought to the current form beside the user: a few hundred rows a step, each step a transaction of
// its own on the library's queue, while the rows not yet rewritten answer searches as they did. Where
// the walk stands is recorded in each step, so a quit or a kill resumes it after the next opening.
#include "Store/ClipStore.h"
#include "Util/Log.h"

#include <QHash>

namespace {

// Raised whenever what the column of letters holds for a text changes.
constexpr qint64 kLettersForm = 3;

// Item rows one step reads (and rewrites, those whose letters differ).
constexpr int kRewriteRows = 200;

const QString kFormKey = QStringLiteral("lettersForm");
const QString kWalkKey = QStringLiteral("lettersRewrittenTo"); // the largest rowid done

const QString kRecord = QStringLiteral("INSERT OR REPLACE INTO library_state (key, value) VALUES (?1, ?2)");

} // namespace

void ClipStore::noteLettersCurrent()
{
    // Inside the caller's transaction, which wrote every full-text row in the current form.
    db_.run(kRecord, {kFormKey, SQLValue::Int{kLettersForm}});
    db_.run(QStringLiteral("DELETE FROM library_state WHERE key = ?1"), {kWalkKey});
}

void ClipStore::rewriteLettersWhenDue()
{
    // A later version's rows follow its own form; an interim library is written by this build.
    if (interim_ || db_.userVersion() > schemaVersion)
        return;
    try {
        if (!hasLibraryState()
            || db_.scalarInt(QStringLiteral("SELECT value FROM library_state WHERE key = ?1"), {kFormKey}) == kLettersForm)
            return;
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "could not read the form of the full-text letters: %s", e.what());
        return;
    }
    if (rewritingLetters_.exchange(true))
        return;
    inSteps(rewritingLetters_, [this] { return rewriteLettersStep(); });
}

bool ClipStore::rewriteLettersStep()
{
    // A library under repair is walked at the next opening.
    if (isRecovering())
        return false;
    try {
        return db_.write([&] {
            const qint64 after = db_.scalarInt(QStringLiteral("SELECT value FROM library_state WHERE key = ?1"), {kWalkKey}).value_or(0);
            const auto rows = db_.query(
                QStringLiteral("SELECT rowid AS item_rowid, * FROM items WHERE rowid > ?1 ORDER BY rowid LIMIT %1").arg(kRewriteRows),
                {SQLValue::Int{after}});
            if (rows.empty()) {
                noteLettersCurrent();
                Log::info(Log::store(), "the full-text letters of every item are in their current form");
                return false;
            }
            const SQLValue first = rows.front().value(QStringLiteral("item_rowid"));
            const SQLValue last = rows.back().value(QStringLiteral("item_rowid"));
            QHash<qint64, SQLValue> stored;
            for (const Row& row : db_.query(
                     QStringLiteral("SELECT rowid AS text_rowid, unspaced FROM items_fts WHERE rowid BETWEEN ?1 AND ?2"), {first, last}))
                stored.insert(row.value(QStringLiteral("text_rowid")).intValue().value_or(0), row.value(QStringLiteral("unspaced")));
            for (const Row& row : rows) {
                const SQLValue rowid = row.value(QStringLiteral("item_rowid"));
                const auto it = stored.constFind(rowid.intValue().value_or(0));
                if (it == stored.constEnd())
                    continue; // an item without its full-text row is the tie's to mend (tieFullTextRows)
                const Database::Bindings values = fullTextValues(rowid, decode(row));
                if (values.back() != *it)
                    db_.run(kFullTextInsert, values);
            }
            db_.run(kRecord, {kWalkKey, last});
            return true;
        });
    } catch (const SQLiteError& e) {
        // Walked again from where it stands at the next opening.
        Log::warning(Log::store(), "could not rewrite the full-text letters: %s", e.what());
        return false;
    }
}
