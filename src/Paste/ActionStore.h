#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the item actions and the paster need of the library: marking items used, pinning, deleting, and
// reading its content files. Errors are dropped here: the library's change events tell the panel what
// happened.
class ActionStore {
public:
    virtual ~ActionStore() = default;

    virtual void touch(const QString& id) = 0;
    virtual void setSaved(bool saved, const QStringList& ids) = 0;
    virtual void deleteItems(const QStringList& ids) = 0;
    // The absolute path of a content file named relative to the library root; none for a path that would
    // leave the library (absolute, "..") or is otherwise refused.
    virtual std::optional<QString> resolve(const QString& relativePath) const = 0;
    // Drops a display thumbnail from memory before its file goes away.
    virtual void evictThumbnail(const QString& relativePath) = 0;
};
