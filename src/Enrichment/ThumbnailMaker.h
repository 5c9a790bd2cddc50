#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Stateless image work for the library: thumbnails of image bytes, previews of files, application
// icons, an image's average colour and pixel size. Writes no file; any thread may call.
namespace ThumbnailMaker {

constexpr int thumbnailMaxPixels = 800;
constexpr int appIconPixels = 256;
constexpr int filePreviewPoints = 512;

// Reads the primary screen's scale and the icon theme name; call once on the GUI thread. Without
// it, file previews assume a scale of 2 and icons come from the "default" theme.
void captureDesktopSettings();

// "jpg" when the bytes begin with FF D8 FF, else "png".
QString fileExtension(const QByteArray& thumbnailBytes);

// PNG at 500,000 pixels or fewer, else JPEG at quality 82.
std::optional<QByteArray> encode(const QImage& image);

// A re-encoded, oriented thumbnail whose longer side is at most 800 pixels.
std::optional<QByteArray> thumbnailData(const QByteArray& data);

// "#RRGGBB": the mean of the image scaled to 8 pixels, transparent parts counting as black.
std::optional<QString> averageColorHex(const QByteArray& data);

// The first image's stored width and height, both greater than 0.
std::optional<QSizeF> pixelSize(const QByteArray& data);

// PNG bytes of the 256-pixel icon shown for an application (a .desktop file) or any other path.
std::optional<QByteArray> appIconData(const QString& bundlePath);

// The best picture of a file, made on a worker thread: the image itself, the desktop's thumbnail
// cache, a PDF's first page or the icon of its type. Returns at once; `completion` runs once, on
// that worker thread, with encoded bytes or none (also for a file that is gone, or that was not read
// within FilePreview::kReadSeconds).
void fileThumbnailData(const QUrl& fileURL, std::function<void(std::optional<QByteArray>)> completion);

// The synchronous core of fileThumbnailData, for a longest side of `maxPixels`.
std::optional<QByteArray> filePreview(const QString& path, int maxPixels);

} // namespace ThumbnailMaker
