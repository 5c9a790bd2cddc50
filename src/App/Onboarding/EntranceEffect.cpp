/*
 * Redraws a widget from a pixmap of itself while its entrance runs, and directly once it is over.
 * The owner drives it through setProgress(), which requests a redraw only when the value changes.
 */
#include "App/Onboarding/EntranceEffect.h"

#include <QPainter>
#include <algorithm>

EntranceEffect::EntranceEffect(bool reduceMotion, QObject* parent)
    : QGraphicsEffect(parent), reduceMotion_(reduceMotion)
{
}

void EntranceEffect::setProgress(double progress)
{
    if (progress == progress_)
        return;
    progress_ = progress;
    update();
}

QRectF EntranceEffect::boundingRectFor(const QRectF& rect) const
{
    // Covers every place draw() may paint: the blur on each side and the starting drop below. A
    // 100 × 40 part at the origin gets the area from (-3, -3) to (103, 57).
    return rect.adjusted(-softness, -softness, softness, rise + softness);
}

void EntranceEffect::draw(QPainter* painter)
{
    const double p = std::clamp(progress_, 0.0, 1.5);
    if (p <= 0)
        return;
    // Only exactly 1 takes this short way. An overshoot such as 1.02 goes on below and sits 0.28
    // points above its final place.
    if (p >= 1 && progress_ == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    painter->save();
    painter->setOpacity(std::min(p, 1.0));
    const double remaining = std::max(0.0, 1 - p);
    if (!reduceMotion_)
        painter->translate(0, rise * (1 - p));
    const double blur = reduceMotion_ ? 0 : softness * remaining;
    // With a softness of 3 this holds from a progress of about 0.92 on, where the blur is too
    // slight to be worth two scalings.
    if (blur < 0.25) {
        painter->drawPixmap(offset, source);
    } else {
        // A cheap, short-lived softening: shrink and stretch back with smoothing. It lasts a fraction
        // of a second, so an exact Gaussian would cost more than anyone could see.
        const double factor = 1.0 / (1.0 + blur);
        // At progress 0.5 the blur is 1.5 and the factor 0.4, so 100 pixels shrink to 40. The
        // result is stretched back to the source's logical size, which keeps it right on
        // high-density screens.
        const QPixmap small = source.scaled(source.size() * factor, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(QRectF(offset, source.deviceIndependentSize()), small, small.rect());
    }
    painter->restore();
}
