#include "Enrichment/ImageDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <mutex>

namespace ImageDecoding {

namespace {

// What one decoded image may take in memory; Qt's decoders refuse anything larger before allocating.
constexpr int allocationLimitMB = 256;

void installAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(allocationLimitMB); });
}

QImage read(QIODevice* device, int maxPixelSize, bool autoTransform)
{
    installAllocationLimit();
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(autoTransform);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        if (declared.width() <= 0 || declared.height() <= 0)
            return {};
        if (qint64(declared.width()) * declared.height() > maxDeclaredPixels)
            return {};
        // Vector images have no pixels of their own: they are drawn to fill the box.
        const bool vector = reader.format().startsWith("svg");
        if (vector || std::max(declared.width(), declared.height()) > maxPixelSize) {
            QSize scaled = declared.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A decoder that cannot report its size up front is scaled after the (still bounded) decode.
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QImage decode(const QByteArray& bytes, int maxPixelSize, bool autoTransform)
{
    if (bytes.isEmpty() || maxPixelSize <= 0)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return read(&buffer, maxPixelSize, autoTransform);
}

QImage decodeFile(const QString& path, int maxPixelSize, bool autoTransform)
{
    if (maxPixelSize <= 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return read(&file, maxPixelSize, autoTransform);
}

QSize declaredSize(const QByteArray& bytes)
{
    installAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

} // namespace ImageDecoding
