// The item row and the full-text row of a clipping.
#include "Store/ClipStore.h"
#include "Store/UnspacedRuns.h"
#include "Util/WallClock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Whole seconds (INTEGER) or seconds with fractions (REAL).
std::optional<double> seconds(const SQLValue& value)
{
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

QStringList ClipStore::itemColumnNames()
{
    static const QStringList names = QStringLiteral(
        "id kind created_at updated_at last_accessed_at title text ocr_text source_app source_bundle_id source_url "
        "source_domain source_title blob_path thumb_path file_name uti byte_size is_saved content_hash enrichment "
        "metadata_json").split(QLatin1Char(' '));
    return names;
}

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
    // A row of `items.*` has the item's columns in the table's order, after whatever the statement put
    // first: each is looked for at its place from "id" on, and by name only when it is not there.
    const qsizetype first = row.place(QStringLiteral("id"));
    const auto column = [&](qsizetype offset, const QString& name) -> const SQLValue& {
        return row.value(name, first + offset);
    };
    const auto text = [&](qsizetype offset, const QString& name) { return column(offset, name).textValue(); };

    ClipItem item;
    // Fallbacks are made only for a missing value: a fresh id costs more than decoding the whole row.
    if (auto id = text(0, QStringLiteral("id")))
        item.id = std::move(*id);
    else
        item.id = ClipItem::makeID();
    item.kind = ItemKinds::fromText(text(1, QStringLiteral("kind")).value_or(QString())).value_or(ItemKind::text);
    const auto created = seconds(column(2, QStringLiteral("created_at")));
    const auto updated = seconds(column(3, QStringLiteral("updated_at")));
    item.createdAt = created ? *created : WallClock::now();
    item.updatedAt = updated ? *updated : WallClock::now();
    item.lastAccessedAt = seconds(column(4, QStringLiteral("last_accessed_at")));
    item.title = text(5, QStringLiteral("title"));
    item.text = text(6, QStringLiteral("text"));
    item.ocrText = text(7, QStringLiteral("ocr_text"));
    item.source.appName = text(8, QStringLiteral("source_app"));
    item.source.appBundleID = text(9, QStringLiteral("source_bundle_id"));
    item.source.url = text(10, QStringLiteral("source_url"));
    item.source.domain = text(11, QStringLiteral("source_domain"));
    item.source.pageTitle = text(12, QStringLiteral("source_title"));
    item.blobPath = text(13, QStringLiteral("blob_path"));
    item.thumbnailPath = text(14, QStringLiteral("thumb_path"));
    item.fileName = text(15, QStringLiteral("file_name"));
    item.uti = text(16, QStringLiteral("uti"));
    if (auto size = column(17, QStringLiteral("byte_size")).intValue())
        item.byteSize = *size;
    item.isSaved = column(18, QStringLiteral("is_saved")).intValue().value_or(0) != 0;
    item.contentHash = text(19, QStringLiteral("content_hash"));
    item.enrichment = EnrichmentState(column(20, QStringLiteral("enrichment")).intValue().value_or(0));
    item.metadata = metadataFrom(text(21, QStringLiteral("metadata_json")));
    return item;
}

Database::Bindings ClipStore::fullTextValues(const SQLValue& rowid, const ClipItem& item)
{
    const QString title = item.displayTitle();
    const std::optional<QString> url = joinSet({item.source.url, item.source.domain});
    const std::optional<QString> app = joinSet({item.source.appName, item.fileName, ItemKinds::word(item.kind)});
    // The words written without spaces, of every column, a letter at a time.
    const QString unspaced = UnspacedRuns::indexText(QStringList{title, item.text.value_or(QString()),
        item.ocrText.value_or(QString()), url.value_or(QString()), app.value_or(QString())}.join(QLatin1Char('\n')));
    return {rowid, item.id, title, item.text, item.ocrText, url, app, unspaced.isEmpty() ? SQLValue() : SQLValue(unspaced)};
}

const QString ClipStore::kFullTextInsert = QStringLiteral(
    "INSERT OR REPLACE INTO items_fts (rowid, item_id, title, body, ocr, url, app, unspaced) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)");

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
