// Ranked full-text search.
#include "Store/ClipStore.h"
#include "Store/FullTextRanking.h"
#include "Store/SearchTokenizer.h"
#include "Store/UnspacedRuns.h"
#include "Util/Log.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// bm25 with the weights by column: item_id (never matched), title, body, ocr, url; app gets the default.
const char* const kWeights = "8.0, 4.0, 3.0, 2.0, 1.0";

// The column every statement of the search names its rowids by.
const QString kRankedRowid = QStringLiteral("ranked_rowid");

// Item rows are read this many rowids at a time.
constexpr size_t kRowidBatch = 500;

// The search text's words (quoted prefix phrases joined by AND), longest first: a longer word as a rule
// begins fewer indexed words, and the ranking walks its matches most quickly that way.
QString walkOrder(const QString& match)
{
    const QStringList phrases = match.split(QStringLiteral(" AND "));
    std::vector<int> order(size_t(phrases.size()));
    for (int i = 0; i < int(order.size()); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return phrases[x].size() > phrases[y].size(); });
    QStringList numbers;
    for (int i : order)
        numbers << QString::number(i);
    return numbers.join(QLatin1Char(' '));
}

} // namespace

QString ClipStore::ftsQuery(const QString& query)
{
    // The words are the index's own (its tokenizer splits the query), each a quoted prefix phrase, so
    // nothing typed can form FTS5 syntax. A word holding letters of a script written without spaces is
    // a phrase of those letters instead, which the index's column of letters matches wherever it
    // stands in a longer run, and only there: its other columns may hold the same letters apart, as
    // separate words. A word that folds to nothing holds nothing the index keeps and as a phrase of no
    // words would match nothing: it is dropped. A repeated one adds nothing to what matches and counts
    // once; and since the ranking's cost grows with the square of the word count, a query keeps only
    // its first kMaxSearchWords.
    QStringList phrases;
    QSet<QString> seen;
    const auto add = [&](const QString& phrase, const QString& key) {
        if (phrases.size() == kMaxSearchWords || key.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        phrases << phrase;
    };
    const auto addWords = [&](const QString& text) {
        for (const SearchTokenizer::Word& word : SearchTokenizer::words(text))
            add(QLatin1Char('"') + word.text + QStringLiteral("\"*"), word.folded);
    };
    for (const UnspacedRuns::Piece& piece : UnspacedRuns::pieces(UnspacedRuns::withoutSeparator(query))) {
        if (!piece.unspaced) {
            addWords(piece.text);
            continue;
        }
        // A prefix phrase: only its last letter or word may be cut short. A phrase costs a walk of every
        // one of its letters' matches, so a long run is asked for as shorter phrases, all of which the
        // row must hold.
        const std::vector<SearchTokenizer::Word> letters = SearchTokenizer::words(UnspacedRuns::spacedOut(piece.text));
        for (size_t start = 0; start < letters.size(); start += kMaxPhraseLetters) {
            const size_t end = std::min(letters.size(), start + kMaxPhraseLetters);
            QStringList texts, folded;
            for (size_t i = start; i < end; ++i) {
                texts << letters[i].text;
                folded << letters[i].folded;
            }
            const bool last = end == letters.size();
            add(QStringLiteral("unspaced : \"") + texts.join(QLatin1Char(' ')) + (last ? QStringLiteral("\"*") : QStringLiteral("\"")),
                folded.join(QLatin1Char(' ')) + (last ? QStringLiteral("*") : QString()));
        }
    }
    return phrases.join(QStringLiteral(" AND "));
}

void ClipStore::prepareSearch()
{
    if (!searchDB_)
        return;
    // A first search of 500 items brought in about 8 MiB at 100,000 items (a sixteenth of the file) and
    // 4 MiB at 10,000 (the rows it reads do not shrink with the library); never more than the file.
    const qint64 size = databaseSizeBytes();
    const qint64 reserve = std::clamp<qint64>(size / 16, std::min<qint64>(size, 4 << 20), 8 << 20);
    searchDB_->later([this, reserve] {
        Filter filter;
        filter.limit = 200; // as the panel asks
        if (closing_)
            return;
        search(QStringLiteral("e"), filter, &closing_);
        if (!closing_)
            searchHeap_.grow(size_t(reserve));
    });
}

void ClipStore::awaitSearchReady()
{
    if (searchDB_)
        searchDB_->locked([] {});
}

std::vector<qint64> ClipStore::rankedRowids(Database& reader, const QString& match, const Filter& filter) const
{
    // Full-text rows are ranked by rowid alone (an item's full-text row shares its rowid), so FTS5 never
    // reads a row's stored content; only the best rows are turned into items afterwards.
    std::vector<qint64> ranked;
    if (rankingInstalled_) {
        // The pinned filter as the rows the ranking may keep.
        Database::Bindings bindings{match, SQLValue(), walkOrder(match)};
        if (filter.savedOnly) {
            QByteArray rowids;
            for (const Row& row : reader.query(QStringLiteral("SELECT rowid AS ranked_rowid FROM items WHERE is_saved = 1 ORDER BY rowid")))
                if (auto rowid = row.value(kRankedRowid).intValue())
                    rowids.append(reinterpret_cast<const char*>(&*rowid), sizeof(qint64));
            bindings[1] = rowids;
        }
        const auto rows = reader.query(
            QStringLiteral("SELECT best_rows(items_fts, %1, ?2, ?3, %2) AS ranked FROM items_fts WHERE items_fts MATCH ?1 LIMIT 1")
                .arg(filter.limit)
                .arg(QLatin1String(kWeights)),
            bindings);
        if (!rows.empty())
            for (const FullTextRanking::Ranked& r : FullTextRanking::rows(rows.front().value(QStringLiteral("ranked")).blobValue().value_or(QByteArray())))
                ranked.push_back(r.rowid);
        return ranked;
    }
    // The pinned filter joins inside the ranked statement, the full-text scan outermost (CROSS JOIN).
    // Rows of equal rank come newest first, as the ranking function gives them.
    const QString function = QStringLiteral("bm25(items_fts, %1)").arg(QLatin1String(kWeights));
    const QString sql = filter.savedOnly
        ? QStringLiteral("SELECT items_fts.rowid AS ranked_rowid, %1 AS score\n"
                         "FROM items_fts CROSS JOIN items ON items.rowid = items_fts.rowid\n"
                         "WHERE items_fts MATCH ?1 AND items.is_saved = 1 ORDER BY score, items_fts.rowid DESC LIMIT %2")
        : QStringLiteral("SELECT rowid AS ranked_rowid, %1 AS score FROM items_fts\n"
                         "WHERE items_fts MATCH ?1 ORDER BY score, rowid DESC LIMIT %2");
    for (const Row& row : reader.query(sql.arg(function).arg(filter.limit), {match}))
        if (auto rowid = row.value(kRankedRowid).intValue())
            ranked.push_back(*rowid);
    return ranked;
}

void ClipStore::noteSearchFailure(const SQLiteError& error, const std::atomic<bool>* cancelled, bool* failed)
{
    if (cancelled && *cancelled)
        return;
    Log::warning(Log::store(), "the search failed: %s", error.what());
    if (failed)
        *failed = true;
}

std::vector<ClipItem> ClipStore::containing(const QStringList& pieces, const Filter& filter, const std::atomic<bool>* cancelled, bool* failed)
{
    // One pass over the index's stored columns, which read faster than the item rows; the search's
    // progress handler stops it when the query changes.
    QStringList conditions;
    Database::Bindings bindings;
    for (const QString& piece : pieces) {
        bindings.emplace_back(piece);
        conditions << QStringLiteral("(instr(title, ?%1) OR instr(body, ?%1) OR instr(url, ?%1))").arg(bindings.size());
    }
    const QString sql = QStringLiteral("SELECT items.* FROM items WHERE rowid IN (SELECT rowid FROM items_fts WHERE %1)%2"
                                       " ORDER BY created_at DESC LIMIT %3")
                            .arg(conditions.join(QStringLiteral(" AND ")),
                                filter.savedOnly ? QStringLiteral(" AND is_saved = 1") : QString())
                            .arg(filter.limit);
    try {
        Database& reader = searchDatabase();
        return reader.read([&] {
            std::vector<ClipItem> found;
            for (const Row& row : reader.query(sql, bindings))
                found.push_back(decode(row));
            return found;
        }, cancelled);
    } catch (const SQLiteError& e) {
        noteSearchFailure(e, cancelled, failed);
        return {};
    }
}

std::vector<ClipItem> ClipStore::search(const QString& query, const Filter& filter, const std::atomic<bool>* cancelled, bool* failed)
{
    ++searches_;
    const QString match = ftsQuery(query);
    if (match.isEmpty()) {
        // A query of signs only (an emoji, an arrow) holds no word the index keeps: such a query finds
        // the items that hold it as it was typed.
        QStringList pieces = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            return items(filter);
        pieces.resize(std::min(pieces.size(), kMaxSearchWords));
        return containing(pieces, filter, cancelled, failed);
    }
    try {
        // Both statements in one read transaction, so the rowids still name the rows they were ranked for.
        Database& reader = searchDatabase();
        return reader.read([&] {
            const std::vector<qint64> ranked = rankedRowids(reader, match, filter);
            if (ranked.empty())
                return std::vector<ClipItem>{};
            QHash<qint64, ClipItem> byRowid;
            for (size_t start = 0; start < ranked.size(); start += kRowidBatch) {
                const size_t end = std::min(ranked.size(), start + kRowidBatch);
                QStringList marks;
                Database::Bindings rowids;
                for (size_t i = start; i < end; ++i) {
                    marks << QStringLiteral("?"); // numbered marks cost SQLite a scan of the earlier ones each
                    rowids.emplace_back(SQLValue::Int{ranked[i]});
                }
                const QString sql = QStringLiteral("SELECT items.rowid AS ranked_rowid, items.* FROM items WHERE rowid IN (")
                    + marks.join(QLatin1Char(',')) + QLatin1Char(')');
                for (const Row& row : reader.query(sql, rowids))
                    byRowid.insert(row.value(kRankedRowid).intValue().value_or(0), decode(row));
            }
            std::vector<ClipItem> found;
            found.reserve(ranked.size());
            for (qint64 rowid : ranked)
                if (auto it = byRowid.constFind(rowid); it != byRowid.constEnd())
                    found.push_back(*it);
            return found;
        }, cancelled);
    } catch (const SQLiteError& e) {
        noteSearchFailure(e, cancelled, failed);
        return {};
    }
}
