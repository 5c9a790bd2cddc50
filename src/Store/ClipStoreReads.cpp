// Listing, counts and single reads.
#include "Store/ClipStore.h"

#include <QFileInfo>

#include "Store/IntegrityCheck.h"

namespace {

std::vector<ClipItem> decodeAll(const std::vector<Row>& rows)
{
    std::vector<ClipItem> items;
    items.reserve(rows.size());
    for (const Row& row : rows)
        items.push_back(ClipStore::decode(row));
    return items;
}

} // namespace

// Placeholders here are unnumbered, so values bind by position: the collection's id is pushed
// first because its JOIN stands before the WHERE in the finished SQL. A new condition has to add
// its mark and its binding in the same order.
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
    // An empty set of kinds means no restriction, not no rows. Two chosen kinds give `kind IN
    // (?,?)` with two bindings.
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
        return decodeAll(db_.query(sql, bindings));
    } catch (const SQLiteError&) {
        // A failed read looks the same to the caller as a filter that matches nothing.
        return {};
    }
}

qint64 ClipStore::count(const Filter& filter)
{
    // Only `savedOnly` narrows the count; the collection, kinds, limit and offset of the filter
    // play no part.
    return db_.scalarInt(filter.savedOnly ? QStringLiteral("SELECT COUNT(*) AS count FROM items WHERE is_saved = 1")
                                         : QStringLiteral("SELECT COUNT(*) AS count FROM items"))
        .value_or(0);
}

void ClipStore::countLater(std::function<void(qint64)> done)
{
    // `done` is called from the queued work, not by the caller of this method.
    later([this, done = std::move(done)] { done(count()); });
}

void ClipStore::later(std::function<void()> body)
{
    db_.later(std::move(body));
}

void ClipStore::awaitLater()
{
    db_.locked([] {});
}

// `running` is held by reference across steps, so it has to outlive them, and the caller sets it
// to true beforehand. A step catches its own errors, since a throw would skip both branches.
// Rewriting the letters of 450 items at 200 a step takes four: 200, 200, 50, then one that finds
// no rows and returns false.
void ClipStore::inSteps(std::atomic<bool>& running, std::function<bool()> step)
{
    // Each step queues the next behind what was asked for meanwhile. `running` goes false only once no
    // step is queued: the store's end waits for that (awaitSteps).
    db_.later([this, &running, step = std::move(step)]() mutable {
        // Checked before the step so that closing starts no more work, and after it so that none
        // is queued behind.
        if (!closing_ && step() && !closing_)
            inSteps(running, std::move(step));
        else
            running = false;
    });
}

void ClipStore::awaitSteps(const std::atomic<bool>& running)
{
    // One wait is not enough: the step it waited for may have queued another.
    while (running)
        awaitLater();
}

std::optional<ClipItem> ClipStore::item(const QString& id)
{
    try {
        const auto rows = db_.query(QStringLiteral("SELECT * FROM items WHERE id=?1"), {id});
        if (!rows.empty())
            return decode(rows.front());
    } catch (const SQLiteError&) {
    }
    return std::nullopt;
}

std::optional<ClipItem> ClipStore::recentItem(const QString& contentHash, double within)
{
    try {
        // The window includes its edge: at 1000 with `within` 5, a row created at 995 still
        // counts. The newest match wins.
        const auto rows = db_.query(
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
    // What the write-ahead log holds is part of the library until a checkpoint moves it over.
    qint64 bytes = 0;
    const QString database = databaseFile();
    for (const QString& file : {database, database + QStringLiteral("-wal")}) {
        const QFileInfo info(file);
        if (info.exists())
            bytes += info.size();
    }
    return bytes;
}

QStringList ClipStore::itemColumns()
{
    QStringList names;
    try {
        for (const Row& row : db_.query(QStringLiteral("PRAGMA table_info(items)")))
            names << row.value(QStringLiteral("name")).textValue().value_or(QString());
    } catch (const SQLiteError&) {
        // Names read before a failure are dropped, so the result is the full list or an empty one.
        names.clear();
    }
    return names;
}

std::optional<QString> ClipStore::integrityProblem() const
{
    return IntegrityCheck::firstProblem(databaseFile());
}
