// What a repair reads from the damaged file: its items, and the rows beside them.
#include "Store/LibraryRecovery.h"

#include <QSet>
#include <QUuid>
#include <iterator>
#include <utility>

#include "Store/ClipStore.h"
#include "Store/DatabaseSalvage.h"
#include "Util/Log.h"

namespace {

// Items copied into the new library per transaction: each batch is one commit, of at most so many
// items and about so many bytes of text, so that a batch of large items is written in moments too.
constexpr size_t kBatch = 500;
constexpr qint64 kBatchBytes = 8 << 20;

bool isID(const SQLValue& value)
{
    const std::optional<QString> text = value.textValue();
    return text && text->size() == 36 && !QUuid::fromString(*text).isNull();
}

bool isTime(const SQLValue& value)
{
    return value.intValue() || value.doubleValue(); // a whole number of seconds is stored as an integer
}

// Sorts a record of three values into the table it can belong to: a collection (an id, a name, a
// time), a member (two ids, a time) or a site-icon record (a host, a path or none, a time). Other
// tables of three values hold no time there (sqlite_stat1) or are not tables of rows (the full-text
// index's own, stored without rowids).
void sortBeside(DatabaseSalvage::Record&& record, LibraryRecovery::Beside& beside)
{
    if (!record[0].textValue() || record[0].textValue()->isEmpty() || !isTime(record[2]))
        return;
    if (isID(record[0]) && isID(record[1]))
        beside.members.push_back(std::move(record));
    else if (isID(record[0]) && record[1].textValue())
        beside.collections.push_back(std::move(record));
    else if (!isID(record[0]) && (record[1].isNull() || record[1].textValue()))
        beside.favicons.push_back(std::move(record));
}

} // namespace

void LibraryRecovery::salvage(const QString& damagedFile, const QStringList& columns,
    const std::function<void(std::vector<ClipItem>&& batch)>& take, Beside* beside, const DatabaseSalvage::Stopped& stopped)
{
    if (columns.isEmpty())
        return;
    const auto names = Row::columns(columns);
    const qsizetype kindPlace = columns.indexOf(QStringLiteral("kind"));
    const qsizetype idPlace = columns.indexOf(QStringLiteral("id"));
    // The ids only, not the items: a few megabytes at 100,000 items. The first copy of a row found is
    // kept; the log's newer pages have already replaced the file's.
    QSet<QString> seen;
    std::vector<ClipItem> batch;
    qint64 batchBytes = 0;
    const int fewest = beside ? 3 : int(columns.size());
    const bool whole = DatabaseSalvage::records(damagedFile, fewest, int(columns.size()), [&](DatabaseSalvage::Record&& record) {
        if (record.size() == 3 && beside) {
            sortBeside(std::move(record), *beside);
            return;
        }
        if (record.size() != size_t(columns.size()))
            return;
        // Any other table of as many columns, or a cell that only looks like a record, has no kind.
        const auto id = record[size_t(idPlace)].textValue();
        const auto kind = record[size_t(kindPlace)].textValue();
        if (!id || id->isEmpty() || !kind || !ItemKinds::fromText(*kind) || seen.contains(*id))
            return;
        seen.insert(*id);
        batch.push_back(ClipStore::decode(Row(names, std::move(record))));
        const ClipItem& item = batch.back();
        batchBytes += (item.text ? item.text->size() : 0) + (item.ocrText ? item.ocrText->size() : 0);
        if (batch.size() >= kBatch || batchBytes >= kBatchBytes) {
            batchBytes = 0;
            take(std::exchange(batch, {}));
        }
    }, stopped);
    if (whole && !batch.empty())
        take(std::move(batch));
}

std::vector<ClipItem> LibraryRecovery::salvagedItems(const QString& damagedFile, const QStringList& columns)
{
    std::vector<ClipItem> items;
    salvage(damagedFile, columns, [&](std::vector<ClipItem>&& batch) {
        std::move(batch.begin(), batch.end(), std::back_inserter(items));
    });
    return items;
}

LibraryRecovery::Beside LibraryRecovery::besideRows(ClipStore& store)
{
    Beside beside;
    const auto read = [&](const QStringList& columns, const char* table, std::vector<Beside::Values>& into) {
        for (const Row& row : store.db_.query(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), QLatin1String(table)))) {
            Beside::Values values;
            for (const QString& column : columns)
                values.push_back(row.value(column));
            into.push_back(std::move(values));
        }
    };
    read({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("created_at")}, "collections", beside.collections);
    read({QStringLiteral("collection_id"), QStringLiteral("item_id"), QStringLiteral("added_at")}, "collection_items", beside.members);
    read({QStringLiteral("host"), QStringLiteral("path"), QStringLiteral("attempted_at")}, "favicons", beside.favicons);
    return beside;
}

void LibraryRecovery::writeBeside(ClipStore& store, const Beside& beside, bool wholly)
{
    Database& db = store.db_;
    db.write([&] {
        if (wholly) {
            db.execute(QStringLiteral("DELETE FROM collection_items; DELETE FROM collections; DELETE FROM favicons;"));
        }
        for (const Beside::Values& row : beside.collections)
            db.run(QStringLiteral("INSERT OR IGNORE INTO collections (id, name, created_at) VALUES (?1, ?2, ?3)"), row);
        for (const Beside::Values& row : beside.members)
            db.run(QStringLiteral("INSERT OR IGNORE INTO collection_items (collection_id, item_id, added_at) SELECT ?1, ?2, ?3 "
                                  "WHERE EXISTS (SELECT 1 FROM collections WHERE id = ?1) AND EXISTS (SELECT 1 FROM items WHERE id = ?2)"),
                row);
        for (const Beside::Values& row : beside.favicons)
            db.run(QStringLiteral("INSERT OR IGNORE INTO favicons (host, path, attempted_at) VALUES (?1, ?2, ?3)"), row);
    });
}
