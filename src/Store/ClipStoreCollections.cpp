// Collections and site-icon records.
#include "Store/ClipStore.h"

#include "Util/Log.h"

namespace {

// Reads a time stored as a whole number or as a real; a value that is neither gives the fallback.
double secondsOr(const SQLValue& value, double fallback)
{
    if (auto i = value.intValue())
        return double(*i);
    return value.doubleValue().value_or(fallback);
}

// A missing id or name becomes an empty string, and a missing creation time becomes `now`. The
// count falls back to 0, which createCollection() relies on: its query selects no `n`, and a new
// collection holds nothing.
ClipStore::Collection collectionFrom(const Row& row, double now)
{
    return {
        row.value(QStringLiteral("id")).textValue().value_or(QString()),
        row.value(QStringLiteral("name")).textValue().value_or(QString()),
        secondsOr(row.value(QStringLiteral("created_at")), now),
        row.value(QStringLiteral("n")).intValue().value_or(0),
    };
}

} // namespace

// Gives nullopt when the insert or the reading back fails. Listeners are told only once the row
// has been read back.
std::optional<ClipStore::Collection> ClipStore::createCollection(const QString& name)
{
    const QString id = ClipItem::makeID();
    try {
        db_.run(QStringLiteral("INSERT INTO collections (id, name, created_at) VALUES (?,?,?)"), {id, name, now()});
        const auto rows = db_.query(QStringLiteral("SELECT id, name, created_at FROM collections WHERE id=?1"), {id});
        if (rows.empty())
            return std::nullopt;
        const Collection created = collectionFrom(rows.front(), now());
        notify({Change::Bulk{}});
        return created;
    } catch (const SQLiteError& e) {
        Log::error(Log::store(), "could not create a collection: %s", e.what());
        return std::nullopt;
    }
}

// Each item is a statement of its own, so one refused id does not keep the others out. OR IGNORE
// passes over uniqueness conflicts but not foreign key failures, which still throw and are caught
// here.
void ClipStore::add(const QStringList& itemIDs, const QString& collectionID)
{
    for (const QString& itemID : itemIDs) {
        try {
            db_.run(QStringLiteral("INSERT OR IGNORE INTO collection_items (collection_id, item_id, added_at) VALUES (?,?,?)"),
                {collectionID, itemID, now()});
        } catch (const SQLiteError&) {
            // An id that names no item or collection is refused by the foreign keys.
        }
    }
    // One notice for the whole list, sent even when no row was added.
    notify({Change::Bulk{}});
}

// Takes away only the membership rows; the items themselves stay. A pair that is not there deletes
// no row and is no error.
void ClipStore::remove(const QStringList& itemIDs, const QString& collectionID)
{
    for (const QString& itemID : itemIDs) {
        try {
            db_.run(QStringLiteral("DELETE FROM collection_items WHERE collection_id=?1 AND item_id=?2"), {collectionID, itemID});
        } catch (const SQLiteError&) {
        }
    }
    notify({Change::Bulk{}});
}

std::vector<ClipStore::Collection> ClipStore::collections()
{
    std::vector<Collection> out;
    try {
        // Read once, so that all rows without a creation time get the same one.
        const double reading = now();
        // The count is a subquery rather than a join, so a collection with no items is still
        // listed, with 0. NOCASE folds only ASCII letters, so accented capitals sort apart from
        // their small forms.
        for (const Row& row : db_.query(QStringLiteral(
                 "SELECT c.id, c.name, c.created_at, "
                 "(SELECT COUNT(*) FROM collection_items WHERE collection_id = c.id) AS n "
                 "FROM collections c ORDER BY c.name COLLATE NOCASE")))
            out.push_back(collectionFrom(row, reading));
    } catch (const SQLiteError&) {
        // Rows read before the error are dropped too: callers get the full list or an empty one.
        return {};
    }
    return out;
}

// An empty set means either that the item is in no collection or that the query failed.
QSet<QString> ClipStore::collectionIDs(const QString& itemID)
{
    QSet<QString> ids;
    try {
        for (const Row& row : db_.query(QStringLiteral("SELECT collection_id FROM collection_items WHERE item_id=?1"), {itemID}))
            if (auto id = row.value(QStringLiteral("collection_id")).textValue())
                ids.insert(*id);
    } catch (const SQLiteError&) {
        return {};
    }
    return ids;
}

// A call without a path stores NULL, which marks the host as tried without an icon:
// hostsAwaitingFavicon() then leaves it out, and favicons() does not list it.
void ClipStore::recordFavicon(const QString& host, const std::optional<QString>& path)
{
    if (host.isEmpty())
        return; // a NULL or empty host would make every other host look recorded
    try {
        db_.run(QStringLiteral("INSERT OR REPLACE INTO favicons (host, path, attempted_at) VALUES (?1, ?2, ?3)"),
            {host, path, now()});
    } catch (const SQLiteError&) {
    }
}

// Gives the hosts with the most items first. If one has five items and another two, a limit of 1
// returns only the first.
QStringList ClipStore::hostsAwaitingFavicon(qint64 limit)
{
    QStringList hosts;
    try {
        // The LIKE pattern passes over names without a dot, such as localhost. Its percent signs
        // survive arg(), which replaces only %1. NULL hosts are kept out of the inner list because
        // NOT IN is never true against a list holding a NULL.
        for (const Row& row : db_.query(QStringLiteral(
                 "SELECT source_domain AS host, COUNT(*) AS uses\n"
                 "FROM items\n"
                 "WHERE source_domain IS NOT NULL AND source_domain LIKE '%.%'\n"
                 "  AND source_domain NOT IN (SELECT host FROM favicons WHERE host IS NOT NULL)\n"
                 "GROUP BY source_domain\n"
                 "ORDER BY uses DESC\n"
                 "LIMIT %1")
                                            .arg(limit)))
            if (auto host = row.value(QStringLiteral("host")).textValue())
                hosts << *host;
    } catch (const SQLiteError&) {
        return {};
    }
    return hosts;
}

// Maps each host to its icon path, leaving out hosts tried without success. A failed query gives
// an empty map, not a partial one.
std::map<QString, QString> ClipStore::favicons()
{
    std::map<QString, QString> icons;
    try {
        for (const Row& row : db_.query(QStringLiteral("SELECT host, path FROM favicons WHERE path IS NOT NULL"))) {
            auto host = row.value(QStringLiteral("host")).textValue();
            auto path = row.value(QStringLiteral("path")).textValue();
            if (host && path)
                icons[*host] = *path;
        }
    } catch (const SQLiteError&) {
        return {};
    }
    return icons;
}
