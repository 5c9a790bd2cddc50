/*
 * Works out where a picture lands in its frame, then paints the background and the picture over
 * it. The painter's state is saved first and restored last, so the clip and render hint set here
 * do not stay with the caller.
 */
#include "Panel/Views/ThumbnailPaint.h"

#include <algorithm>

QRectF thumbnailTarget(const QRectF& frame, QSizeF imageSize, ContentMode mode)
{
    if (imageSize.isEmpty() || frame.isEmpty())
        return frame;
    const double sx = frame.width() / imageSize.width(), sy = frame.height() / imageSize.height();
    // A 200 x 100 picture in a 100 x 100 frame gives sx 0.5 and sy 1: fill takes 1 and covers the
    // frame with 200 x 100, fit takes 0.5 and gives 100 x 50.
    const double s = mode == ContentMode::fill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size = imageSize * s;
    return QRectF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(),
        size.height());
}

void paintThumbnail(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image, ContentMode mode,
    const std::optional<QColor>& tint, const Appearance& appearance)
{
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    QColor background = tint.value_or(appearance.level(Appearance::Level::Primary));
    if (!tint)
        background.setAlphaF(float(background.alphaF() * thumbnailPlaceholderOpacity));
    if (background.alpha() > 0)
        painter.fillRect(frame, background);
    if (image && !image->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(thumbnailTarget(frame, image->deviceIndependentSize(), mode), *image);
    }
    painter.restore();
}
