/*
 * Builds test pictures in memory and turns them into encoded bytes. Ordinary pictures go through
 * Qt's own writer; PNGs that need odd contents are put together chunk by chunk, each with its
 * length and checksum, so that decoders accept the structure.
 */
#include "Support/ImageBytes.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace ImageBytes {

namespace {

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& body)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(body.size()), out.data());
    QByteArray crcBytes(4, '\0');
    // The checksum covers the type and body but not the length before them.
    qToBigEndian(crc32(type + body), crcBytes.data());
    return out + type + body + crcBytes;
}

} // namespace

QImage solid(int width, int height, const QColor& color, QImage::Format pixels)
{
    QImage image(width, height, pixels);
    image.fill(color);
    return image;
}

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QByteArray solidBytes(int width, int height, const QColor& color, const char* format, QImage::Format pixels)
{
    return encode(solid(width, height, color, pixels), format);
}

QImage renderedText(const QString& text, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    // Centred text gets a margin of about `pixelSize` on each side: at 64, the image is 128 pixels
    // wider than the text.
    QImage image(metrics.horizontalAdvance(text) + 2 * pixelSize, metrics.height() + 2 * pixelSize,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    return image;
}

QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    // Width fills bytes 0 to 3 and height bytes 4 to 7, both big-endian. Bytes 10 to 12 stay zero:
    // standard compression and filtering, no interlacing.
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 6;  // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
        + chunk("IDAT", QByteArray::fromHex("789c636000000000010001")) + chunk("IEND", {});
}

QByteArray pngWithText(const QByteArray& png, const QByteArray& key, const QByteArray& value)
{
    const qsizetype afterHeader = 8 + 4 + 4 + 13 + 4; // signature, IHDR length, type, body, CRC
    // IHDR has to stay the first chunk, so the text goes in at byte 33. The zero byte ends the
    // key.
    return png.left(afterHeader) + chunk("tEXt", key + '\0' + value) + png.mid(afterHeader);
}

QImage decoded(const QByteArray& bytes)
{
    return QImage::fromData(bytes);
}

} // namespace ImageBytes
