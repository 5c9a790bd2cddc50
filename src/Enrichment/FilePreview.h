#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "Util/FileReadProcess.h"

// The picture that stands for a file, first found of: the file decoded as an image, the desktop's
// thumbnail cache entry (when it is current), the first page of a PDF, the icon of the file's type.
// The file itself is read by a child process (FileReadProcess), never by the calling thread: a file on
// a mount that stopped answering then shows nothing, and holds no thread of Tavrix's.
namespace FilePreview {

// At most this much of a file is read for its preview: a larger image or PDF shows its type's icon.
constexpr qint64 kMostBytes = 64 << 20;
// How long a preview waits for the file to be read.
constexpr double kReadSeconds = 5;

// The file as its preview needs it; nothing exists when it could not be read in time.
FileReadProcess::Answer read(const QString& path);

QImage render(const QString& path, int maxPixels);
QImage render(const QString& path, const FileReadProcess::Answer& file, int maxPixels);

QImage fromImage(const FileReadProcess::Answer& file, int maxPixels);
QImage fromThumbnailCache(const QString& path, const FileReadProcess::Answer& file, int maxPixels);
QImage fromPdf(const QString& path, const FileReadProcess::Answer& file, int maxPixels);
QImage fromTypeIcon(const QString& path, const FileReadProcess::Answer& file, int maxPixels);

// The freedesktop thumbnail cache file name of a file: md5 of its file URI, in hex, plus ".png".
QString thumbnailCacheName(const QString& path);

// The theme icon names of the file's type, most specific first.
QStringList iconNamesForType(const QString& path);
QStringList iconNamesForType(const QMimeType& type, bool directory);

} // namespace FilePreview
