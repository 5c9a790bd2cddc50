/*
 * Measures and paints a one-colour SVG mark. Both size() and paintBrandMark() load the SVG afresh
 * through intrinsicSize, whose empty result stands for an unusable file and ends either early.
 */
#include "Panel/Views/BrandMark.h"

#include <QFile>
#include <QSvgRenderer>
#include <cmath>

#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/TemplateImage.h"

namespace {

// The mark's intrinsic size, or empty when its file is missing or not a valid image.
QSizeF intrinsicSize(const QString& resource, QSvgRenderer& svg)
{
    ensureGlyphResources();
    if (!QFile::exists(resource) || !svg.load(resource) || !svg.isValid())
        return {};
    const QSizeF size = svg.viewBoxF().size();
    // Without a usable view box, the renderer's default size gives the aspect ratio.
    return size.isEmpty() ? QSizeF(svg.defaultSize()) : size;
}

} // namespace

QSizeF BrandMark::size() const
{
    QSvgRenderer svg;
    const QSizeF intrinsic = intrinsicSize(resource, svg);
    if (intrinsic.isEmpty() || height <= 0)
        return {0, 0};
    return {height * intrinsic.width() / intrinsic.height(), height};
}

QColor brandMarkColor(const Appearance& appearance)
{
    return appearance.level(Appearance::Level::Quaternary);
}

void paintBrandMark(QPainter& painter, const QRectF& frame, const BrandMark& mark, const QColor& colour)
{
    QSvgRenderer svg;
    const QSizeF intrinsic = intrinsicSize(mark.resource, svg);
    if (intrinsic.isEmpty() || mark.height <= 0)
        return;
    // Fit the mark's aspect into the frame, no taller than its height.
    double h = std::min(mark.height, frame.height() > 0 ? frame.height() : mark.height);
    double w = h * intrinsic.width() / intrinsic.height();
    // A 2:1 mark of height 30 in a 30x20 frame starts at h = 20, w = 40; too wide, it becomes
    // 30x15. A frame side of 0 or less sets no limit.
    if (frame.width() > 0 && w > frame.width()) {
        w = frame.width();
        h = w * intrinsic.height() / intrinsic.width();
    }
    const QRectF target(frame.center().x() - w / 2, frame.center().y() - h / 2, w, h);
    const double scale = painterDeviceScale(painter);
    // Rendered in device pixels and drawn into the logical target, so the mark stays sharp on
    // scaled displays.
    const QSize pixels(int(std::ceil(w * scale)), int(std::ceil(h * scale)));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, renderTemplateImage(svg, pixels, colour));
    painter.restore();
}
