#pragma once

#include <QHash>
#include <QString>

// A freedesktop "key file" (.desktop entries, icon theme index.theme): [Group] headers and
// Key=Value lines; comments and blank lines are skipped. Values are taken as written.
class KeyFile {
public:
    // Reads at most `maxBytes` of the file; an unreadable file gives an empty key file.
    static KeyFile load(const QString& path, qint64 maxBytes = 1 << 20);
    static KeyFile parse(const QByteArray& text);

    QString value(const QString& group, const QString& key) const;
    bool hasGroup(const QString& group) const { return groups_.contains(group); }

private:
    QHash<QString, QHash<QString, QString>> groups_;
};
