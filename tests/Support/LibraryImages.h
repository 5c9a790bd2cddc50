#pragma once

#include <QImage>
#include <QString>

// Picture files in a test library, at paths of the form the library writes (Thumbnails/ab/ab….png).
namespace LibraryImages {

// The stored path for a file named after `name`.
QString thumbnailPath(const QString& name);
// Writes `image` under `root` at `thumbnailPath(name)`; answers that relative path.
QString write(const QString& root, const QString& name, const QImage& image);
QImage solid(int width, int height, const QColor& colour);

} // namespace LibraryImages
