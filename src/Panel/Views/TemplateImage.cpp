/*
 * Turns a vector shape into an image of one colour, and works out how many device pixels a painter
 * puts in a logical one.
 */
#include "Panel/Views/TemplateImage.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

QImage renderTemplateImage(QSvgRenderer& svg, QSize pixels, const QColor& colour)
{
    // A painter cannot draw on an empty image, so each side is at least 1.
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF(), QSizeF(image.size())));
    // SourceIn scales the colour by the alpha already there, so the shape's soft edges survive.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
    return image;
}

double painterDeviceScale(const QPainter& painter)
{
    const QTransform& t = painter.worldTransform();
    // The length of the transformed x axis, which a rotation leaves alone. A scale of 0.5 at a
    // density of 2 gives 1.
    const double transformScale = std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max(0.01, transformScale) * dpr;
}
