/*
 * Produces a square icon image by trying one source after another. A null image from one source is
 * the signal to try the next, and the last is drawn in code and needs no file. image() works in
 * device pixels throughout and tags the result with the ratio at the end.
 */
#include "App/Onboarding/AppIcon.h"

#include "Panel/Views/BrandMark.h"
#include "Panel/Views/RoundedShape.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE needs: the icon lives in the static library's resources.
static void registerAppResources()
{
    // Resources in a static library are not registered by themselves when the linker drops their
    // unreferenced object file; this call refers to them.
    Q_INIT_RESOURCE(AppResources);
}

namespace {

QImage blank(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is painted on
    // it.
    image.fill(Qt::transparent);
    return image;
}

QImage fromResource(int side)
{
    static std::once_flag once;
    std::call_once(once, registerAppResources);
    // Read on every call: nothing is cached.
    const QString svg = QString::fromLatin1(AppIcon::resource);
    if (QFile::exists(svg)) {
        QSvgRenderer renderer(svg);
        if (renderer.isValid()) {
            QImage image = blank(side);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(0, 0, side, side));
            return image;
        }
    }
    // Reached when the resource does not exist or is not valid SVG.
    return {};
}

QImage drawnIcon(int side)
{
    QImage image = blank(side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Proportions follow the side: at 100 pixels the tile runs from 6 to 94, with a corner radius
    // of 20 and a mark size of 46.
    const QRectF tile(side * 0.06, side * 0.06, side * 0.88, side * 0.88);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(0.36f, 0.68f, 0.99f));
    fill.setColorAt(1, QColor::fromRgbF(0.03f, 0.45f, 0.87f));
    painter.fillPath(RoundedShape::continuousRoundedRect(tile, side * 0.2), fill);
    const BrandMark mark{side * 0.46};
    paintBrandMark(painter, tile, mark, Qt::white);
    return image;
}

} // namespace

namespace AppIcon {

QImage image(int pixels, double devicePixelRatio)
{
    // 32 at a ratio of 2 gives 64 real pixels, which draw as 32 points. At least 1, since an image
    // of size 0 would be null.
    const int side = std::max(1, int(pixels * devicePixelRatio));
    QImage result = fromResource(side);
    if (result.isNull()) {
        // An icon may give a pixmap of another size than asked for, so it is scaled to the exact
        // square.
        const QIcon window = QApplication::windowIcon();
        if (!window.isNull())
            result = window.pixmap(QSize(side, side)).toImage().scaled(side, side, Qt::IgnoreAspectRatio,
                                                                        Qt::SmoothTransformation);
    }
    if (result.isNull())
        result = drawnIcon(side);
    result = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace AppIcon
