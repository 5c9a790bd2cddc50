/*
 * Produces encoded thumbnails, icons and file previews, and measures the colour and size of image
 * bytes. Pictures are decoded or rendered within a pixel box and then encoded by write, where a
 * failure becomes no value. captureDesktopSettings copies the screen scale and icon theme out of
 * the GUI objects beforehand, so that work on other threads need not touch them.
 */
#include "Enrichment/ThumbnailMaker.h"

#include "Enrichment/FilePreview.h"
#include "Enrichment/IconTheme.h"
#include "Enrichment/ImageDecoding.h"
#include "Enrichment/KeyFile.h"
#include "Util/ThreadPriority.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QScreen>
#include <atomic>

namespace ThumbnailMaker {

namespace {

// Atomic because previews may be requested on another thread than the one that captures the scale;
// 2.0 holds until then.
std::atomic<double> screenScale{2.0};

std::optional<QByteArray> write(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, format);
    // A negative quality keeps the writer's default.
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The icon named by a desktop entry's Icon= key, or the icon of the file's type.
QStringList iconNamesFor(const QString& path)
{
    QStringList names;
    const QFileInfo info(path);
    if (info.isFile() && info.suffix() == QLatin1String("desktop"))
        names << KeyFile::load(path).value("Desktop Entry", "Icon");
    else if (info.exists())
        names << FilePreview::iconNamesForType(path);
    // Comes last, so the generic icon is used only when the more specific names fail. It is the
    // only name for a path that does not exist.
    names << QStringLiteral("application-x-executable");
    // A desktop entry without an Icon key has put an empty name in the list.
    names.removeAll(QString());
    return names;
}

} // namespace

void captureDesktopSettings()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenScale = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 2.0;
    IconTheme::setPreferredTheme(QIcon::themeName());
}

QString fileExtension(const QByteArray& bytes)
{
    // Tells apart the two formats that encode writes by the JPEG signature; a further format there
    // would need a case here.
    return bytes.startsWith("\xFF\xD8\xFF") ? QStringLiteral("jpg") : QStringLiteral("png");
}

std::optional<QByteArray> encode(const QImage& image)
{
    // Small images stay lossless: 800 by 600 is 480000 pixels and becomes PNG, 1000 by 600 is
    // 600000 and becomes JPEG. A null image counts 0 pixels and is refused by write.
    if (qint64(image.width()) * image.height() <= 500000)
        return write(image, "png", -1);
    return write(image, "jpeg", 82);
}

std::optional<QByteArray> thumbnailData(const QByteArray& data)
{
    const QImage image = ImageDecoding::decode(data, thumbnailMaxPixels, true);
    if (image.isNull())
        return std::nullopt;
    return encode(image);
}

std::optional<QString> averageColorHex(const QByteArray& data)
{
    // Scaling to at most 8 by 8 does most of the averaging. Orientation is skipped because turning
    // an image does not change its mean.
    const QImage small = ImageDecoding::decode(data, 8, false);
    if (small.isNull())
        return std::nullopt;
    // This format fixes the byte order as R, G, B, A, which the indexing below needs.
    // Premultiplied values make transparent pixels pull the mean towards black.
    const QImage pixels = small.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    quint64 sum[3] = {0, 0, 0};
    const qint64 count = qint64(pixels.width()) * pixels.height();
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += row[x * 4 + c];
    }
    // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3,
    // not 2.
    auto mean = [&](int c) { return int((sum[c] + count / 2) / count); };
    return QString::asprintf("#%02X%02X%02X", mean(0), mean(1), mean(2));
}

std::optional<QSizeF> pixelSize(const QByteArray& data)
{
    const QSize size = ImageDecoding::declaredSize(data);
    // Also catches the invalid size, whose sides are -1.
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return QSizeF(size);
}

std::optional<QByteArray> appIconData(const QString& bundlePath)
{
    for (const QString& name : iconNamesFor(bundlePath)) {
        const QString file = IconTheme::findIcon(name, appIconPixels);
        // A name without a file, or with one that does not decode below, passes the turn to the
        // next name.
        if (file.isEmpty())
            continue;
        const QImage icon = ImageDecoding::decodeFile(file, appIconPixels, false);
        if (!icon.isNull())
            return write(icon, "png", -1);
    }
    return std::nullopt;
}

void fileThumbnailData(const QUrl& fileURL, std::function<void(std::optional<QByteArray>)> completion)
{
    // Read before the work is queued, so a later change of scale does not affect this request.
    const int maxPixels = int(filePreviewPoints * screenScale.load());
    // The completion runs on the pool thread, not on the caller's.
    ThreadPriority::startOnSharedPool([fileURL, maxPixels, completion = std::move(completion)] {
        if (!fileURL.isLocalFile()) {
            completion(std::nullopt);
            return;
        }
        completion(filePreview(fileURL.toLocalFile(), maxPixels));
    });
}

std::optional<QByteArray> filePreview(const QString& path, int maxPixels)
{
    const QImage image = FilePreview::render(path, maxPixels);
    if (image.isNull())
        return std::nullopt;
    return encode(image);
}

} // namespace ThumbnailMaker
