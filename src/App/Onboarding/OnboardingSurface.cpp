/*
 * Paints the card's background and its edge in two separate calls, so a caller can draw between
 * them; OnboardingView puts the leaving page there and the edge stays on top. Each call saves and
 * restores the painter, so clip and pen do not leak out.
 */
#include "App/Onboarding/OnboardingSurface.h"

#include "App/Onboarding/AuroraWash.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Appearance.h"

#include <QPainter>

namespace OnboardingSurface {

void paint(QPainter& painter, const QRectF& card, const Appearance& appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = RoundedShape::continuousRoundedRect(card, cornerRadius);
    painter.setClipPath(shape);
    QColor material = appearance.windowBackground;
    // Forces full opacity, whatever alpha the window colour carries.
    material.setAlpha(255);
    painter.fillRect(card, material);
    QColor tint = appearance.windowBackground;
    tint.setAlphaF(float(tintOpacity));
    painter.fillRect(card, tint);
    AuroraWash::paint(painter, card);
    painter.restore();
}

void paintBorder(QPainter& painter, const QRectF& card, const Appearance& appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = appearance.level(Appearance::Level::Primary);
    border.setAlphaF(float(border.alphaF() * borderOpacity));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen's width keeps the whole line inside the card.
    painter.drawPath(RoundedShape::insetContinuousRoundedRect(card, cornerRadius, 0.5));
    painter.restore();
}

} // namespace OnboardingSurface
