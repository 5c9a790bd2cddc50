/*
 * Parses key-file text in one pass into a hash of groups, each a hash of keys, which lookups then
 * read.
 */
#include "Enrichment/KeyFile.h"

#include <QFile>

KeyFile KeyFile::load(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.read(maxBytes));
}

KeyFile KeyFile::parse(const QByteArray& text)
{
    KeyFile keyFile;
    // Points into groups_, where an insertion may move the values; it stays valid because the one
    // insertion there also reassigns it.
    QHash<QString, QString>* group = nullptr;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated header reopens the group it first made.
            group = &keyFile.groups_[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Drops entries before the first header and lines like "=x", which have no key.
        if (!group || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!group->contains(key)) // the first of repeated keys counts
            group->insert(key, line.mid(equals + 1).trimmed());
    }
    return keyFile;
}

QString KeyFile::value(const QString& group, const QString& key) const
{
    const auto found = groups_.constFind(group);
    return found == groups_.constEnd() ? QString() : found->value(key);
}
