#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Throw-away folders of the diagnostic modes, made in the temporary folder and removed through one
// guarded function, so that a mode can never delete anything but its own scratch state.
namespace ScratchFolder {

// The name prefixes a scratch folder may carry to be removable.
const QStringList& removablePrefixes();

// The folder scratch folders are made in: the temporary folder the environment names (TMPDIR), or /tmp
// when that is missing, not a folder, not writable or the root folder itself.
QString root();
// Points TMPDIR at root() when it names something else, so that Qt's own temporary and runtime folders
// follow it too. Call before the application object exists.
void settleTemporaryFolder();

// A new folder <root>/<prefix><UPPER-CASE UUID> with mode 0700, made by a mkdir that fails on an existing
// name; nothing when it cannot be made.
std::optional<QString> create(const QString& prefix);

// Removes `path` and everything under it, without following symbolic links, only when it is a direct
// child of the temporary folder whose name starts with one of the removable prefixes and which is itself
// a real folder (not a link). Answers whether it was removed; anything else is refused.
bool remove(const QString& path);

// Makes every settings domain of this process live under `folder`. Must run before the first use of the
// shared settings; the user's own settings file is then never read or written.
void useScratchSettings(const QString& folder);

} // namespace ScratchFolder
