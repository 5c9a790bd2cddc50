/*
 * Builds a shadow from a shape's alpha channel and draws it at an offset. paintPath turns a path
 * into a silhouette image and hands it to paint, which calls render for the blurred image and
 * places it so that the added margin falls outside the shape. The blur works in device pixels,
 * while positions and radii are given in logical units, so each step converts through the device
 * pixel ratio.
 */
#include "App/Onboarding/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One horizontal or vertical running-mean pass of width 2r + 1 over an 8-bit plane.
void boxPass(std::vector<float>& plane, int width, int height, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Results are written back into the plane, so the pass reads from a copy: the window still
    // needs old values that were already overwritten.
    std::vector<float> line(length);
    const float scale = 1.0f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& { return horizontal ? plane[l * width + i] : plane[i * width + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - r;
            const int in = i + r + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

namespace SoftShadow {

QImage render(const QImage& shape, double radius, const QColor& colour)
{
    const double dpr = shape.devicePixelRatio();
    // The margin gives the blur room to spread. A radius of 8 at a ratio of 1.5 adds 12 pixels on
    // each side.
    const int margin = int(std::ceil(std::max(radius, 0.0) * dpr));
    const int width = shape.width() + 2 * margin;
    const int height = shape.height() + 2 * margin;
    const QImage source = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<float> alpha(size_t(width) * size_t(height), 0.0f);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            alpha[size_t(y + margin) * width + size_t(x + margin)] = float(qAlpha(row[x]));
    }
    // Three box passes of width w add up to a variance of (w² − 1) / 4: close to a Gaussian of σ.
    const double sigma = radius * dpr / 2;
    // Solves w = 2r + 1 = √(4σ² + 1) for r. A radius of 8 at ratio 1 has σ = 4, which gives 3.53
    // and rounds to 4; a radius of 0 gives 0 and no blur.
    const int box = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, width, height, box, true);
        boxPass(alpha, width, height, box, false);
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    const QRgb ink = colour.rgba();
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Blurred alpha is scaled by the colour's own alpha and rounded: 128 with an ink alpha
            // of 102 gives 51.
            const int a = std::clamp(int(alpha[size_t(y) * width + x] * qAlpha(ink) / 255.0f + 0.5f), 0, 255);
            row[x] = qPremultiply(qRgba(qRed(ink), qGreen(ink), qBlue(ink), a));
        }
    }
    result.setDevicePixelRatio(dpr);
    return result;
}

void paint(QPainter& painter, const QImage& shape, QPointF topLeft, double radius, const QColor& colour,
           QPointF offset)
{
    if (shape.isNull() || colour.alpha() == 0)
        return;
    const QImage shadow = render(shape, radius, colour);
    // Must match the margin in render, including its rounding to whole pixels, or the shadow
    // shifts. A radius of 5 at ratio 1.5 takes 8 pixels, or 5.33 logical units.
    const double margin = std::ceil(std::max(radius, 0.0) * shape.devicePixelRatio()) / shape.devicePixelRatio();
    painter.drawImage(topLeft + offset - QPointF(margin, margin), shadow);
}

void paintPath(QPainter& painter, const QPainterPath& path, double radius, const QColor& colour, QPointF offset,
               double devicePixelRatio)
{
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return;
    QImage silhouette(int(std::ceil(bounds.width() * devicePixelRatio)), int(std::ceil(bounds.height() * devicePixelRatio)),
                      QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
    silhouette.fill(Qt::transparent);
    silhouette.setDevicePixelRatio(devicePixelRatio);
    {
        // The inner scope ends this painter before the image is read. Black is arbitrary, since
        // only the alpha is used.
        QPainter shape(&silhouette);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.translate(-bounds.topLeft());
        shape.fillPath(path, Qt::black);
    }
    paint(painter, silhouette, bounds.topLeft(), radius, colour, offset);
}

} // namespace SoftShadow
