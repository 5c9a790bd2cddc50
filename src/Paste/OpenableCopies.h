#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Temporary documents of opened items, under $XDG_RUNTIME_DIR/Tavrix/<item id>/. Every folder on the way
// is the user's own and closed to others (0700), files are 0600: item content may be secret, and a shared
// temporary folder with guessable names would let other users read or plant it.
namespace OpenableCopies {

// The folder that holds every copy, created when missing; none when it is unsafe (a symbolic link,
// someone else's, or open to other users) or cannot be made.
std::optional<QString> rootFolder();
// Writes `bytes` atomically to <root>/<itemId>/<name>.<extension>, replacing an earlier copy.
// The id must be a UUID; anything else is refused before it becomes part of a path.
std::optional<QString> write(const QString& itemId, const QString& name, const QString& extension,
    const QByteArray& bytes);

} // namespace OpenableCopies
