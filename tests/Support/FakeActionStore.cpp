/*
 * Keeps content files under a temporary root and records calls in lists that tests compare; `log`
 * keeps deletions and evictions in their common order.
 */
#include "Support/FakeActionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FakeActionStore::addFile(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = root.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return relativePath;
}

void FakeActionStore::deleteItems(const QStringList& ids)
{
    log << QStringLiteral("delete ") + ids.join(',');
    // A failing deletion is in `log` but not in `deleteCalls`.
    if (deleteFails)
        return; // the real store reports its error to no one here either
    deleteCalls.push_back(ids);
}

std::optional<QString> FakeActionStore::resolve(const QString& relativePath) const
{
    // Refuses paths that could leave the root; ".." counts only as a whole component, so "a..b"
    // passes.
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) || relativePath.split('/').contains(".."))
        return std::nullopt;
    return root.filePath(relativePath);
}

void FakeActionStore::evictThumbnail(const QString& relativePath)
{
    evicted << relativePath;
    log << QStringLiteral("evict ") + relativePath;
}
