/*
 * Paints the application icon over two shadows. Scale, opacity and shadow depth all follow the
 * entrance progress that ArtWidget passes to paintArt(), so no animation state is kept here.
 */
#include "App/Onboarding/AppIconArt.h"

#include "App/Onboarding/AppIcon.h"
#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/SoftShadow.h"

#include <QPainter>

const Spring& AppIconArt::settleSpring()
{
    static const Spring spring{0.62, 0.72};
    return spring;
}

AppIconArt::AppIconArt(const Appearance& appearance, QWidget* parent)
    : ArtWidget(settleSpring(), delay, appearance, parent)
{
}

void AppIconArt::paintArt(QPainter& painter, QPointF centre, double p)
{
    if (p <= 0)
        return;
    const double dpr = devicePixelRatioF();
    // Read each time the picture is drawn: the icon file is never cached.
    const QImage icon = AppIcon::image(int(side), dpr);
    // Halfway through, the scale is 1.06; progress beyond 1 takes it slightly below full size.
    const double scale = reduceMotion() ? 1 : lerp(1.12, 1, p);
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    // Progress may pass 1 on a spring, but opacity may not.
    painter.setOpacity(std::min(p, 1.0));
    const QPointF topLeft(-side / 2, -side / 2);
    // Painting order matters: the wide accent shadow lies lowest, the tighter black one over it,
    // and the icon covers both.
    SoftShadow::paint(painter, icon, topLeft, lerp(10, 34, p), OnboardingColors::accent(appearance(), 0.22),
                      QPointF(0, 16));
    SoftShadow::paint(painter, icon, topLeft, lerp(8, 22, p), QColor::fromRgbF(0, 0, 0, 0.22f),
                      QPointF(0, lerp(4, 12, p)));
    painter.drawImage(QRectF(topLeft, QSizeF(side, side)), icon);
    painter.restore();
}
