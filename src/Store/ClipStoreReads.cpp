// Listing, ranked search, counts and single reads.
#include "Store/ClipStore.h"

#include <QFileInfo>

namespace {

std::vector<ClipItem> decodeAll(const std::vector<Row>& rows)
{
    std::vector<ClipItem> items;
    items.reserve(rows.size());
    for (const Row& row : rows)
        items.push_back(ClipStore::decode(row));
    return items;
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

} // namespace

std::vector<ClipItem> ClipStore::items(const Filter& filter)
{
    QStringList conditions;
    Database::Bindings bindings;
    QString sql = QStringLiteral("SELECT items.* FROM items");
    if (filter.collectionID) {
        sql += QStringLiteral(" JOIN collection_items ON collection_items.item_id = items.id AND collection_items.collection_id = ?");
        bindings.push_back(*filter.collectionID);
    }
    if (filter.savedOnly)
        conditions << QStringLiteral("is_saved = 1");
    if (!filter.kinds.isEmpty()) {
        QStringList marks;
        for (ItemKind kind : ItemKinds::all) {
            if (!filter.kinds.contains(kind))
                continue;
            marks << QStringLiteral("?");
            bindings.push_back(ItemKinds::toText(kind));
        }
        conditions << QStringLiteral("kind IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY created_at DESC LIMIT %1 OFFSET %2").arg(filter.limit).arg(filter.offset);
    try {
        return decodeAll(db.query(sql, bindings));
    } catch (const SQLiteError&) {
        return {};
    }
}

QString ClipStore::ftsQuery(const QString& query)
{
    // Only letters, marks and numbers make words; every other character separates them. Each word
    // becomes a quoted prefix phrase, so nothing typed can form FTS5 syntax.
    QStringList words;
    QString word;
    for (char32_t c : query.toUcs4()) {
        if (isWordCharacter(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    QStringList phrases;
    for (const QString& w : words)
        phrases << QLatin1Char('"') + w + QStringLiteral("\"*");
    return phrases.join(QStringLiteral(" AND "));
}

std::vector<ClipItem> ClipStore::search(const QString& query, const Filter& filter)
{
    const QString match = ftsQuery(query);
    if (match.isEmpty())
        return items(filter);
    // Rank the full-text rows alone and join only the best ones: joining every match before sorting
    // copies each matching item row into the sorter, which for a one-letter prefix is most of the library.
    QString sql;
    if (filter.savedOnly) {
        sql = QStringLiteral("SELECT items.*, bm25(items_fts, 8.0, 4.0, 3.0, 2.0, 1.0) AS rank\n"
                             "FROM items_fts JOIN items ON items.id = items_fts.item_id\n"
                             "WHERE items_fts MATCH ?1 AND items.is_saved = 1 ORDER BY rank LIMIT %1")
                  .arg(filter.limit);
    } else {
        sql = QStringLiteral("SELECT items.*, ranked.rank FROM (\n"
                             "SELECT item_id, bm25(items_fts, 8.0, 4.0, 3.0, 2.0, 1.0) AS rank FROM items_fts\n"
                             "WHERE items_fts MATCH ?1 ORDER BY rank LIMIT %1) AS ranked\n"
                             "JOIN items ON items.id = ranked.item_id ORDER BY ranked.rank")
                  .arg(filter.limit);
    }
    try {
        return decodeAll(db.query(sql, {match}));
    } catch (const SQLiteError&) {
        return {};
    }
}

qint64 ClipStore::count(const Filter& filter)
{
    return db.scalarInt(filter.savedOnly ? QStringLiteral("SELECT COUNT(*) AS count FROM items WHERE is_saved = 1")
                                         : QStringLiteral("SELECT COUNT(*) AS count FROM items"))
        .value_or(0);
}

std::optional<ClipItem> ClipStore::item(const QString& id)
{
    try {
        const auto rows = db.query(QStringLiteral("SELECT * FROM items WHERE id=?1"), {id});
        if (!rows.empty())
            return decode(rows.front());
    } catch (const SQLiteError&) {
    }
    return std::nullopt;
}

std::optional<ClipItem> ClipStore::recentItem(const QString& contentHash, double within)
{
    try {
        const auto rows = db.query(
            QStringLiteral("SELECT * FROM items WHERE content_hash=?1 AND created_at>=?2 ORDER BY created_at DESC LIMIT 1"),
            {contentHash, now() - within});
        if (!rows.empty())
            return decode(rows.front());
    } catch (const SQLiteError&) {
    }
    return std::nullopt;
}

qint64 ClipStore::databaseSizeBytes() const
{
    const QFileInfo info(paths.databaseFile());
    return info.exists() ? info.size() : 0;
}
