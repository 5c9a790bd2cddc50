/*
 * Paints a two-colour checkerboard into an in-memory image and returns it encoded as PNG, giving
 * checks a real picture without reading a file.
 */
#include "Diagnostics/SelfTestFixtures.h"

#include <QBuffer>
#include <QImage>

namespace SelfTest {

QByteArray checkerboardPNG()
{
    constexpr int width = 1200, height = 800, square = 40;
    QImage image(width, height, QImage::Format_ARGB32);
    const QRgb dark = qRgba(20, 24, 40, 255);
    const QRgb light = qRgba(235, 240, 245, 255);
    for (int y = 0; y < height; ++y) {
        // A row can be written as QRgb values because ARGB32 stores 32-bit pixels.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = (x / square + y / square) % 2 == 0 ? dark : light;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace SelfTest
