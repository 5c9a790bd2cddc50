// The item row and the full-text row of a clipping.
#include "Store/ClipStore.h"
#include "Util/WallClock.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {


std::optional<QString> text(const Row& row, const QString& column)
{
    return row.value(column).textValue();
}

// Whole seconds (INTEGER) or seconds with fractions (REAL).
std::optional<double> seconds(const Row& row, const QString& column)
{
    const SQLValue& value = row.value(column);
    if (auto i = value.intValue())
        return double(*i);
    return value.doubleValue();
}

std::map<QString, QString> metadataFrom(const std::optional<QString>& json)
{
    std::map<QString, QString> metadata;
    if (!json || *json == QLatin1String("{}"))
        return metadata;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8());
    if (!document.isObject())
        return metadata;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {}; // a map of strings or nothing
        metadata[it.key()] = it.value().toString();
    }
    return metadata;
}

QString metadataJSON(const std::map<QString, QString>& metadata)
{
    QJsonObject object;
    for (const auto& [key, value] : metadata)
        object.insert(key, value);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString joinSet(std::initializer_list<std::optional<QString>> parts)
{
    QStringList set;
    for (const auto& part : parts)
        if (part)
            set << *part;
    return set.join(QLatin1Char(' '));
}

} // namespace

std::vector<SQLValue> ClipStore::bindings(const ClipItem& item) const
{
    return {
        item.id,
        ItemKinds::toText(item.kind),
        item.createdAt,
        item.updatedAt,
        item.lastAccessedAt,
        item.title,
        item.text,
        item.ocrText,
        item.source.appName,
        item.source.appBundleID,
        item.source.url,
        item.source.domain,
        item.source.pageTitle,
        item.blobPath,
        item.thumbnailPath,
        item.fileName,
        item.uti,
        item.byteSize ? SQLValue(qint64(*item.byteSize)) : SQLValue(),
        item.isSaved ? 1 : 0,
        item.contentHash,
        qint64(item.enrichment.rawValue),
        metadataJSON(item.metadata),
    };
}

ClipItem ClipStore::decode(const Row& row)
{
    ClipItem item;
    // Fallbacks are made only for a missing value: a fresh id costs more than decoding the whole row.
    if (auto id = text(row, QStringLiteral("id")))
        item.id = std::move(*id);
    else
        item.id = ClipItem::makeID();
    item.kind = ItemKinds::fromText(text(row, QStringLiteral("kind")).value_or(QString())).value_or(ItemKind::text);
    const auto created = seconds(row, QStringLiteral("created_at"));
    const auto updated = seconds(row, QStringLiteral("updated_at"));
    item.createdAt = created ? *created : WallClock::now();
    item.updatedAt = updated ? *updated : WallClock::now();
    item.lastAccessedAt = seconds(row, QStringLiteral("last_accessed_at"));
    item.title = text(row, QStringLiteral("title"));
    item.text = text(row, QStringLiteral("text"));
    item.ocrText = text(row, QStringLiteral("ocr_text"));
    item.source.appName = text(row, QStringLiteral("source_app"));
    item.source.appBundleID = text(row, QStringLiteral("source_bundle_id"));
    item.source.url = text(row, QStringLiteral("source_url"));
    item.source.domain = text(row, QStringLiteral("source_domain"));
    item.source.pageTitle = text(row, QStringLiteral("source_title"));
    item.blobPath = text(row, QStringLiteral("blob_path"));
    item.thumbnailPath = text(row, QStringLiteral("thumb_path"));
    item.fileName = text(row, QStringLiteral("file_name"));
    item.uti = text(row, QStringLiteral("uti"));
    if (auto size = row.value(QStringLiteral("byte_size")).intValue())
        item.byteSize = *size;
    item.isSaved = row.value(QStringLiteral("is_saved")).intValue().value_or(0) != 0;
    item.contentHash = text(row, QStringLiteral("content_hash"));
    item.enrichment = EnrichmentState(row.value(QStringLiteral("enrichment")).intValue().value_or(0));
    item.metadata = metadataFrom(text(row, QStringLiteral("metadata_json")));
    return item;
}

Database::Bindings ClipStore::fullTextValues(const SQLValue& rowid, const ClipItem& item)
{
    return {rowid, item.id, item.displayTitle(), item.text, item.ocrText, joinSet({item.source.url, item.source.domain}),
        joinSet({item.source.appName, item.fileName, ItemKinds::word(item.kind)})};
}

const QString ClipStore::kFullTextInsert = QStringLiteral(
    "INSERT OR REPLACE INTO items_fts (rowid, item_id, title, body, ocr, url, app) VALUES (?1,?2,?3,?4,?5,?6,?7)");

void ClipStore::index(const ClipItem& item)
{
    // The full-text row shares the item row's rowid, so it is found and replaced by key, never by a
    // scan of item_id, and an item can never have two of them.
    db_.write([&] {
        const auto rows = db_.query(QStringLiteral("SELECT rowid AS value FROM items WHERE id=?1"), {item.id});
        if (rows.empty())
            return;
        const SQLValue rowid = rows.front().value(QStringLiteral("value"));
        if (!rowid.intValue())
            return;
        db_.run(kFullTextInsert, fullTextValues(rowid, item));
    });
}
