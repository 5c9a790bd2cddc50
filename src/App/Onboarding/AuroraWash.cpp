/*
 * Paints three radial gradients over the same rectangle, one on top of the other. Each entry of
 * washes() is paired by index with a colour in paint(), so the two lists must keep the same order.
 */
#include "App/Onboarding/AuroraWash.h"

#include "App/Onboarding/OnboardingColors.h"

#include <QPainter>
#include <QRadialGradient>

namespace AuroraWash {

const Wash (&washes())[3]
{
    static const Wash list[3] = {{0.30, 0.04, 320}, {0.95, 0.08, 280}, {0.02, 0.40, 260}};
    return list;
}

void paint(QPainter& painter, const QRectF& rect)
{
    const QColor* colours[3] = {&OnboardingColors::wash35(), &OnboardingColors::washCyan(),
                                &OnboardingColors::washLavender()};
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        const Wash& wash = washes()[i];
        // Centres scale with the rectangle but radii do not: in 800 × 600 the first centre is
        // (240, 24), its radius still 320.
        const QPointF centre(rect.left() + wash.centreX * rect.width(), rect.top() + wash.centreY * rect.height());
        QRadialGradient gradient(centre, wash.radius);
        QColor clear = *colours[i];
        // The outer stop changes only the alpha, so the hue holds through the fade.
        clear.setAlpha(0);
        gradient.setColorAt(0, *colours[i]);
        gradient.setColorAt(1, clear);
        painter.setBrush(gradient);
        painter.drawRect(rect);
    }
    painter.restore();
}

} // namespace AuroraWash
