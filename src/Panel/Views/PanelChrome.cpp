/*
 * Paints a card from the bottom up: shadow, then fill, then border, with paintPanelSurface running
 * the parts in that order. Colours and the compositing switch come from the Appearance given with
 * each call. Fill and border take their outlines from RoundedShape with the same card and radius,
 * so they line up.
 */
#include "Panel/Views/PanelChrome.h"

#include "Panel/Views/PanelShadow.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"

QColor PanelChrome::surfaceFill(const Appearance& appearance)
{
    QColor fill = appearance.menuMaterial;
    // See-through only where something blurs what lies behind; unblurred, text behind would read through.
    if (!appearance.compositing || !appearance.blurBehind)
        fill.setAlpha(255);
    return fill;
}

QColor PanelChrome::borderColor(const Appearance& appearance)
{
    QColor colour = appearance.level(Appearance::Level::Primary);
    colour.setAlphaF(float(colour.alphaF() * borderOpacity));
    return colour;
}

QPainterPath PanelChrome::surfaceShape(const QRectF& card, double cornerRadius)
{
    return RoundedShape::continuousRoundedRect(card, cornerRadius);
}

// This tests the same compositing flag as paintPanelShadow. If the two differed, a shadow would be
// drawn without room, or room kept for no shadow.
QMarginsF PanelChrome::surfaceMargins(bool isElevated, const Appearance& appearance)
{
    return appearance.compositing ? PanelShadow::margins(isElevated) : QMarginsF();
}

void paintPanelSurface(QPainter& painter, const QRectF& card, double cornerRadius, bool isElevated,
    const Appearance& appearance)
{
    if (card.isEmpty())
        return;
    paintPanelShadow(painter, card, cornerRadius, isElevated, appearance);
    paintPanelFill(painter, card, cornerRadius, appearance);
}

void paintPanelShadow(QPainter& painter, const QRectF& card, double cornerRadius, bool isElevated,
    const Appearance& appearance)
{
    if (appearance.compositing && !card.isEmpty())
        PanelShadow::paint(painter, card, cornerRadius, isElevated);
}

void paintPanelFill(QPainter& painter, const QRectF& card, double cornerRadius, const Appearance& appearance)
{
    if (card.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelChrome::surfaceShape(card, cornerRadius), PanelChrome::surfaceFill(appearance));
    // The border goes over the fill, which covers the same edge pixels and would hide a border
    // drawn first.
    paintPanelBorder(painter, card, cornerRadius, appearance);
    painter.restore();
}

void paintPanelBorder(QPainter& painter, const QRectF& card, double cornerRadius, const Appearance& appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies wholly inside the edge: its centre line is half its width in.
    QPen pen(PanelChrome::borderColor(appearance), PanelChrome::borderWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With a width of 1 the path is inset by 0.5, so the stroke covers the outermost pixel inside
    // the card and nothing outside it.
    painter.drawPath(RoundedShape::insetContinuousRoundedRect(card, cornerRadius, PanelChrome::borderWidth / 2));
    painter.restore();
}

QFont panelCaptionFont()
{
    return Fonts::ui(11, Fonts::Weight::Regular);
}

QColor panelCaptionColor(const Appearance& appearance)
{
    return appearance.level(Appearance::Level::Secondary);
}

QColor primaryAt(const Appearance& appearance, double opacity)
{
    QColor c = appearance.level(Appearance::Level::Primary);
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}
