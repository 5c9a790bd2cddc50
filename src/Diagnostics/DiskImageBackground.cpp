/*
 * Paints a fixed picture in layers, wash and glow first, then the arrow, then the caption, and
 * writes it out as PNG. The drawing code works in points, and the image's device pixel ratio turns
 * them into pixels. run encodes into memory before it opens the output, so a failed rendering or
 * encoding leaves an existing file as it was.
 */
#include "Diagnostics/DiskImageBackground.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "Util/LaunchOptions.h"

namespace DiskImageBackground {

namespace {

// The drawing is given in points with the origin at the bottom left; Qt's origin is the top left.
QPointF at(double x, double y) { return {x, pointHeight - y}; }

QColor rgba(double r, double g, double b, double a) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

void drawBackground(QPainter& p)
{
    const QRectF canvas(0, 0, pointWidth, pointHeight);
    // Given in Qt's coordinates without at(), so stop 0 is the top edge and stop 1 the bottom.
    QLinearGradient wash(QPointF(0, 0), QPointF(0, pointHeight));
    wash.setColorAt(0, rgba(0.937, 0.961, 0.996, 1.0));
    wash.setColorAt(1, rgba(0.992, 0.996, 1.0, 1.0));
    p.fillRect(canvas, wash);

    // The glow reaches the canvas corner farthest from its centre (about 508.5 points away).
    const QPointF centre = at(176, 208);
    // The centre is (176, 188) in Qt's coordinates. The bottom right corner is 464 across and 208
    // down from it, which gives about 508.5; the top right gives only about 500.6.
    double radius = 0;
    for (const QPointF corner : {canvas.topLeft(), canvas.topRight(), canvas.bottomLeft(), canvas.bottomRight()})
        radius = std::max(radius, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    QRadialGradient glow(centre, radius);
    // Both stops share one colour and differ only in alpha, so the glow fades out without shifting
    // in hue.
    glow.setColorAt(0, rgba(0.42, 0.70, 0.97, 0.18));
    glow.setColorAt(1, rgba(0.42, 0.70, 0.97, 0.0));
    p.fillRect(canvas, glow);
}

void drawArrow(QPainter& p)
{
    QPen pen(rgba(0.42, 0.55, 0.68, 0.45), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The head is an open path of two strokes; with a brush set, drawPath would fill it as a
    // triangle.
    p.setBrush(Qt::NoBrush);
    // The shaft stops at 375, short of the tip at 386, so its round end stays inside the head.
    QPainterPath shaft(at(254, 208));
    shaft.lineTo(at(375, 208));
    p.drawPath(shaft);
    QPainterPath head(at(373, 216));
    head.lineTo(at(386, 208));
    head.lineTo(at(373, 200));
    p.drawPath(head);
}

void drawCaption(QPainter& p)
{
    const QString caption = QStringLiteral("Drag Tavrix into your Applications folder");
    QFont font = QGuiApplication::font();
    // A pixel size ignores the screen's resolution setting. The painter's scale doubles it, so the
    // text is 26 pixels high in the image.
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    // Measured after size and weight are set, since both change the width; the system font differs
    // between machines, so the centring cannot use a fixed number.
    const double width = metrics.horizontalAdvance(caption);
    p.setFont(font);
    p.setPen(rgba(0.29, 0.38, 0.48, 0.85));
    // The given point is the lower-left corner of the line box: the baseline sits one descent above it.
    p.drawText(QPointF((pointWidth - width) / 2, pointHeight - 44 - metrics.descent()), caption);
}

} // namespace

QImage render()
{
    QImage image(pointWidth * scale, pointHeight * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // Set before the painter starts, so that point (640, 396) lands on pixel (1280, 792).
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawBackground(p);
    drawArrow(p);
    drawCaption(p);
    return image;
}

int run(const LaunchOptions& options, QTextStream& out)
{
    const std::optional<std::string> named = options.diskImageBackground();
    if (!named) {
        out << QStringLiteral("✗ usage: --dmg-background <path.png>\n");
        return 1;
    }
    const QString path = QString::fromStdString(*named);

    const QImage image = render();
    if (image.isNull()) {
        out << QStringLiteral("✗ could not allocate the image\n");
        return 1;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        out << QStringLiteral("✗ could not encode the image\n");
        return 1;
    }
    QSaveFile file(path);
    // The order matters: a failed open or a short write skips commit, and QSaveFile then discards
    // its temporary file and leaves the target untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        out << QStringLiteral("✗ could not write %1: %2\n").arg(path, file.errorString());
        return 1;
    }
    // The size here is fixed text; a change to the constants has to be repeated in it.
    out << QStringLiteral("✓ %1 (640×396 at 2×)\n").arg(path);
    return 0;
}

} // namespace DiskImageBackground
