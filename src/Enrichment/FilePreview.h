#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The picture that stands for a file, first found of: the file decoded as an image, the desktop's
// thumbnail cache entry (when it is current), the first page of a PDF, the icon of the file's type.
namespace FilePreview {

QImage render(const QString& path, int maxPixels);

QImage fromImage(const QString& path, int maxPixels);
QImage fromThumbnailCache(const QString& path, int maxPixels);
QImage fromPdf(const QString& path, int maxPixels);
QImage fromTypeIcon(const QString& path, int maxPixels);

// The freedesktop thumbnail cache file name of a file: md5 of its file URI, in hex, plus ".png".
QString thumbnailCacheName(const QString& path);

// The theme icon names of the file's type, most specific first.
QStringList iconNamesForType(const QString& path);

} // namespace FilePreview
