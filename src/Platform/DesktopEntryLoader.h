#pragma once

#include <QString>

// The desktop's own reading of a desktop entry, by GIO's loader: what a session that starts entries
// through GLib would make of the file.
namespace DesktopEntryLoader {

// Whether GIO loads the entry at `path` as an application it can start (its program found).
bool loads(const QString& path);

} // namespace DesktopEntryLoader
