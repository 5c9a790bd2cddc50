// Deletion of chosen items and of the content files nothing refers to any more.
#include "Store/ClipStore.h"

#include <QFile>
#include <QSet>
#include <chrono>

#include "Model/MetadataKeys.h"
#include "Util/Log.h"

namespace {

// SQLite allows many more, but batches keep each statement small.
constexpr qsizetype kBatch = 500;

// "?1,?2,…,?n": numbered so that one list may appear several times in a statement.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 1; i <= n; ++i)
        marks << QStringLiteral("?%1").arg(i);
    return marks.join(QLatin1Char(','));
}

Database::Bindings texts(const QStringList& values)
{
    return Database::Bindings(values.begin(), values.end());
}

std::vector<QStringList> batches(const QStringList& values)
{
    std::vector<QStringList> out;
    for (qsizetype i = 0; i < values.size(); i += kBatch)
        out.push_back(values.mid(i, kBatch));
    return out;
}

} // namespace

qint64 ClipStore::deleteItems(const QStringList& ids, std::chrono::steady_clock::duration* writing)
{
    const qint64 deleted = deleteItems(ids, writing, true);
    removeDamagedCopiesAfter(deleted);
    return deleted;
}

void ClipStore::removeDamagedCopiesAfter(qint64 deleted)
{
    // A damaged file set aside by a repair still holds what was just deleted (a repair under way
    // removes it once it is done, DamageRepair).
    if (deleted > 0 && !isRecovering())
        LibraryRecovery::removeDamagedCopies(*paths_);
}

qint64 ClipStore::deleteItems(const QStringList& ids, std::chrono::steady_clock::duration* writing, bool noteEach)
{
    if (ids.isEmpty())
        return 0;
    const QStringList unique = QStringList(QSet<QString>(ids.begin(), ids.end()).values());
    QStringList candidates;
    const qint64 deleted = db_.write([&] {
        const auto start = std::chrono::steady_clock::now();
        qint64 rows = 0;
        for (const QStringList& batch : batches(unique)) {
            const QString list = placeholders(batch.size());
            for (const Row& row : db_.query("SELECT blob_path, thumb_path FROM items WHERE id IN (" + list + ")", texts(batch)))
                for (const char* column : {"blob_path", "thumb_path"})
                    if (auto path = row.value(QString::fromLatin1(column)).textValue(); path && !path->isEmpty())
                        candidates << *path;
            db_.run("DELETE FROM items_fts WHERE rowid IN (SELECT rowid FROM items WHERE id IN (" + list + "))", texts(batch));
            rows += db_.run("DELETE FROM items WHERE id IN (" + list + ")", texts(batch));
        }
        if (rows > 0)
            fullTextMerge_.noteDue();
        if (writing)
            *writing = std::chrono::steady_clock::now() - start;
        if (noteEach)
            noteDeletedDuringRepair(unique); // on the queue, so the end of a repair never misses it
        return rows;
    });
    if (deleted > 0)
        fullTextMerge_.soon();
    candidates.removeDuplicates();
    removeUnreferencedFiles(candidates);
    std::vector<Change> changes;
    changes.reserve(size_t(ids.size()));
    for (const QString& id : ids)
        changes.push_back({Change::Deleted{id}});
    notify(changes);
    return deleted;
}

void ClipStore::abandonFiles(BlobStore::Lease& lease)
{
    removeUnreferencedFiles(lease.release());
}

QString ClipStore::referencesQuery(qsizetype files)
{
    // Each part looks its files up by an index (ContentFileSweep::indexPaths).
    const QString list = placeholders(files);
    return "SELECT blob_path AS path FROM items WHERE blob_path IN (" + list + ")"
           " UNION SELECT thumb_path FROM items WHERE thumb_path IN (" + list + ")"
           " UNION SELECT path FROM favicons WHERE path IN (" + list + ")"
           " UNION SELECT json_extract(metadata_json, '$." + QLatin1String(MetadataKeys::faviconPath) + "') AS p"
           " FROM items WHERE json_valid(metadata_json) AND p IN (" + list + ")";
}

qint64 ClipStore::removeUnreferencedFiles(const QStringList& candidates)
{
    // The items of a library under repair may refer to them too, and are not here to be asked: the
    // sweep after the swap removes them (ContentFileSweep).
    if (interim_)
        return 0;
    qint64 removed = 0;
    // Under the lock that content-file reuse also takes, so a file is never removed between a capture
    // finding it present and that capture's row being written (the capture holds a lease meanwhile).
    db_.locked([&] {
        for (const QStringList& batch : batches(candidates)) {
            const QString list = placeholders(batch.size());
            QSet<QString> referenced;
            try {
                const auto rows = db_.query(referencesQuery(batch.size()), texts(batch));
                for (const Row& row : rows)
                    if (auto path = row.value(QStringLiteral("path")).textValue())
                        referenced.insert(*path);
            } catch (const SQLiteError& e) {
                Log::warning(Log::store(), "kept content files whose references could not be read: %s", e.what());
                continue;
            }
            for (const QString& path : batch) {
                if (referenced.contains(path) || blobs_->isLeased(path))
                    continue;
                if (auto file = paths_->resolve(path); file && QFile::remove(*file))
                    ++removed;
            }
        }
    });
    return removed;
}
