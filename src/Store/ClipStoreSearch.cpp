// Ranked full-text search.
#include "Store/ClipStore.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// bm25 with the weights by column: item_id (never matched), title, body, ocr, url; app gets the default.
const char* const kWeights = "8.0, 4.0, 3.0, 2.0, 1.0";

// Item rows are read this many rowids at a time.
constexpr size_t kRowidBatch = 500;

} // namespace

QString ClipStore::ftsQuery(const QString& query)
{
    // Only letters, marks and numbers make words; every other character separates them. Each word
    // becomes a quoted prefix phrase, so nothing typed can form FTS5 syntax. A piece made only of marks
    // (a variation selector after an emoji, a lone accent) holds nothing the index keeps, and as a
    // phrase of no words it would match nothing: it is dropped. A repeated word adds nothing to what
    // matches and counts once; and since the ranking's cost grows with the square of the word count,
    // a query keeps only its first kMaxSearchWords words.
    QStringList words;
    QSet<QString> seen;
    QString word;
    bool hasLetter = false;
    const auto finish = [&] {
        if (hasLetter && words.size() < kMaxSearchWords) {
            const QString key = word.toCaseFolded();
            if (!seen.contains(key)) {
                seen.insert(key);
                words << word;
            }
        }
        word.clear();
        hasLetter = false;
    };
    for (char32_t c : query.toUcs4()) {
        if (isWordCharacter(c)) {
            word += QString::fromUcs4(&c, 1);
            hasLetter = hasLetter || QChar::isLetterOrNumber(c);
        } else if (!word.isEmpty()) {
            finish();
        }
    }
    if (!word.isEmpty())
        finish();
    QStringList phrases;
    for (const QString& w : words)
        phrases << QLatin1Char('"') + w + QStringLiteral("\"*");
    return phrases.join(QStringLiteral(" AND "));
}

QString ClipStore::rankedStatement(const Filter& filter) const
{
    // Full-text rows are ranked by rowid alone (an item's full-text row shares its rowid), so FTS5 never
    // reads a row's stored content; only the best rows are turned into items afterwards. The pinned
    // filter joins inside the ranked statement, the full-text scan outermost (CROSS JOIN) so that rows
    // of equal rank keep the full-text order.
    const QString function = rankingInstalled_
        ? QStringLiteral("best_bm25(items_fts, %1, %2)").arg(filter.limit).arg(QLatin1String(kWeights))
        : QStringLiteral("bm25(items_fts, %1)").arg(QLatin1String(kWeights));
    if (filter.savedOnly)
        return QStringLiteral("SELECT items_fts.rowid AS ranked_rowid, %1 AS score\n"
                              "FROM items_fts CROSS JOIN items ON items.rowid = items_fts.rowid\n"
                              "WHERE items_fts MATCH ?1 AND items.is_saved = 1 ORDER BY score LIMIT %2")
            .arg(function)
            .arg(filter.limit);
    return QStringLiteral("SELECT rowid AS ranked_rowid, %1 AS score FROM items_fts\n"
                          "WHERE items_fts MATCH ?1 ORDER BY score LIMIT %2")
        .arg(function)
        .arg(filter.limit);
}

std::vector<ClipItem> ClipStore::search(const QString& query, const Filter& filter, const std::atomic<bool>* cancelled)
{
    const QString match = ftsQuery(query);
    if (match.isEmpty())
        return items(filter);
    try {
        // Both statements in one read transaction, so the rowids still name the rows they were ranked for.
        Database& reader = searchDatabase();
        return reader.read([&] {
            std::vector<qint64> ranked;
            for (const Row& row : reader.query(rankedStatement(filter), {match}))
                if (auto rowid = row.value(QStringLiteral("ranked_rowid")).intValue())
                    ranked.push_back(*rowid);
            if (ranked.empty())
                return std::vector<ClipItem>{};
            QHash<qint64, ClipItem> byRowid;
            for (size_t start = 0; start < ranked.size(); start += kRowidBatch) {
                const size_t end = std::min(ranked.size(), start + kRowidBatch);
                QStringList marks;
                Database::Bindings rowids;
                for (size_t i = start; i < end; ++i) {
                    marks << QStringLiteral("?%1").arg(i - start + 1);
                    rowids.push_back(ranked[i]);
                }
                const QString sql = QStringLiteral("SELECT items.rowid AS ranked_rowid, items.* FROM items WHERE rowid IN (")
                    + marks.join(QLatin1Char(',')) + QLatin1Char(')');
                for (const Row& row : reader.query(sql, rowids))
                    byRowid.insert(row.value(QStringLiteral("ranked_rowid")).intValue().value_or(0), decode(row));
            }
            std::vector<ClipItem> found;
            found.reserve(ranked.size());
            for (qint64 rowid : ranked)
                if (auto it = byRowid.constFind(rowid); it != byRowid.constEnd())
                    found.push_back(*it);
            return found;
        }, cancelled);
    } catch (const SQLiteError&) {
        return {};
    }
}
