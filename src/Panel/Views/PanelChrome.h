#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include "Platform/Appearance.h"

// The card surface every panel card (and the onboarding's picture of the panel) is drawn on: the
// shadow outside the card, the material fill clipped to a continuous rounded rectangle, and a one-pixel
// border just inside the edge. Nothing here keeps state or reads a widget.
namespace PanelChrome {

inline constexpr double borderWidth = 1;
inline constexpr double borderOpacity = 0.07;

// The card's outline, for clipping its content.
QPainterPath surfaceShape(const QRectF& card, double cornerRadius);
// How much room a card's widget needs around the card for its shadow (none without a compositor).
QMarginsF surfaceMargins(bool isElevated, const Appearance& appearance);

// What the card is filled with: the menu material, see-through only over a compositor's blur (opaque
// without a compositor, and with one that blurs nothing).
QColor surfaceFill(const Appearance& appearance);
QColor borderColor(const Appearance& appearance);

} // namespace PanelChrome

// Shadow, fill and border of a card occupying `card`. Without a compositor: an opaque fill, no shadow.
// Callers: the list card and the side preview card (radius 24, flat), the expanded card (28, elevated).
void paintPanelSurface(QPainter& painter, const QRectF& card, double cornerRadius, bool isElevated,
    const Appearance& appearance);

// The surface in its parts, for card widgets that cover exactly their card (the shadow then lies outside
// them and is drawn by whoever sits below): the shadow alone; the fill with the border; the border alone.
void paintPanelShadow(QPainter& painter, const QRectF& card, double cornerRadius, bool isElevated,
    const Appearance& appearance);
void paintPanelFill(QPainter& painter, const QRectF& card, double cornerRadius, const Appearance& appearance);
void paintPanelBorder(QPainter& painter, const QRectF& card, double cornerRadius, const Appearance& appearance);

// The primary label colour at `opacity` of its strength (fills, outlines and dividers of controls).
QColor primaryAt(const Appearance& appearance, double opacity);

// The caption style: the UI font at 11 pixels, regular, in the secondary level.
QFont panelCaptionFont();
QColor panelCaptionColor(const Appearance& appearance);
