#pragma once

#include <QString>

// Finds icon files by name in the freedesktop icon themes (the preferred theme, the themes it
// inherits, "hicolor", then the flat pixmaps folder). Reads only files, so any thread may ask.
namespace IconTheme {

// The theme the desktop uses; set once from the GUI thread. Until then "default" is looked up.
void setPreferredTheme(const QString& name);

// The path of the icon file closest to `size` pixels, or empty when no theme has the icon.
// An absolute path is returned as it is when the file exists.
QString findIcon(const QString& name, int size);

} // namespace IconTheme
