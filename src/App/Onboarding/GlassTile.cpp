/*
 * Fills a rounded tile with the panel's surface fill and strokes a thin border over it, leaving
 * the painter's state as it was.
 */
#include "App/Onboarding/GlassTile.h"

#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Appearance.h"

#include <QPainter>

namespace {
constexpr double borderOpacity = 0.08;
}

void glassTile(QPainter& painter, const QRectF& rect, double cornerRadius, bool /*tinted*/,
               const Appearance& appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelChrome::surfaceFill(appearance));
    painter.drawPath(RoundedShape::continuousRoundedRect(rect, cornerRadius));
    QColor border = appearance.level(Appearance::Level::Primary);
    // Multiplies the alpha the colour already has: 0.5 becomes 0.04.
    border.setAlphaF(float(border.alphaF() * borderOpacity));
    QPen pen(border, 1);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so an inset of half its width keeps the stroke within the
    // tile.
    painter.drawPath(RoundedShape::insetContinuousRoundedRect(rect, cornerRadius, 0.5));
    painter.restore();
}
