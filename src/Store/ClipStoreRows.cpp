// The item row and the full-text row of a clipping.
#include "Store/ClipStore.h"
#include "Util/WallClock.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {


std::optional<QString> text(const Row& row, const char* column)
{
    return row.value(QString::fromLatin1(column)).textValue();
}

// Whole seconds (INTEGER) or seconds with fractions (REAL).
std::optional<double> seconds(const Row& row, const char* column)
{
    const SQLValue value = row.value(QString::fromLatin1(column));
    if (auto i = value.intValue())
        return double(*i);
    return value.doubleValue();
}

std::map<QString, QString> metadataFrom(const std::optional<QString>& json)
{
    std::map<QString, QString> metadata;
    if (!json)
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
    item.id = text(row, "id").value_or(ClipItem::makeID());
    item.kind = ItemKinds::fromText(text(row, "kind").value_or(QString())).value_or(ItemKind::text);
    item.createdAt = seconds(row, "created_at").value_or(WallClock::now());
    item.updatedAt = seconds(row, "updated_at").value_or(WallClock::now());
    item.lastAccessedAt = seconds(row, "last_accessed_at");
    item.title = text(row, "title");
    item.text = text(row, "text");
    item.ocrText = text(row, "ocr_text");
    item.source.appName = text(row, "source_app");
    item.source.appBundleID = text(row, "source_bundle_id");
    item.source.url = text(row, "source_url");
    item.source.domain = text(row, "source_domain");
    item.source.pageTitle = text(row, "source_title");
    item.blobPath = text(row, "blob_path");
    item.thumbnailPath = text(row, "thumb_path");
    item.fileName = text(row, "file_name");
    item.uti = text(row, "uti");
    if (auto size = row.value(QStringLiteral("byte_size")).intValue())
        item.byteSize = *size;
    item.isSaved = row.value(QStringLiteral("is_saved")).intValue().value_or(0) != 0;
    item.contentHash = text(row, "content_hash");
    item.enrichment = EnrichmentState(row.value(QStringLiteral("enrichment")).intValue().value_or(0));
    item.metadata = metadataFrom(text(row, "metadata_json"));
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
