#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Every decode of outside image bytes goes through here, so one place bounds what a decode may
// allocate: a file that declares a huge size is refused from its header, before any pixel is read.
namespace ImageDecoding {

// Images declaring more pixels than this are never decoded.
constexpr qint64 maxDeclaredPixels = 16384LL * 16384LL;

// Decodes the first image of `bytes` (or of the file at `path`), scaled down so that its longer side
// is at most `maxPixelSize` (never scaled up). `autoTransform` applies the stored orientation.
// A null image when the bytes are no decodable image or declare too large a size.
QImage decode(const QByteArray& bytes, int maxPixelSize, bool autoTransform);
QImage decodeFile(const QString& path, int maxPixelSize, bool autoTransform);

// The pixel size the first image declares, as stored (orientation not applied); invalid when unknown.
QSize declaredSize(const QByteArray& bytes);

} // namespace ImageDecoding
