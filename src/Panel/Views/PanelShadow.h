#pragma once

#include <QMarginsF>
#include <QPainter>
#include <QRectF>

// The drop shadow under a card: black, cast straight down by the card's rounded shape, drawn only
// outside that shape so that a translucent card is not darkened. The blur is made once per radius,
// kind and pixel density and stretched to any card size.
namespace PanelShadow {

struct Layer {
    double opacity;
    double blurRadius;
    double offsetY;
};

Layer layer(bool isElevated);
// How far the shadow reaches beyond the card on each side.
QMarginsF margins(bool isElevated);
void paint(QPainter& painter, const QRectF& card, double cornerRadius, bool isElevated);

// The blurred image for a card of `size` (for tests: it has no ink inside the card's shape).
QImage render(QSizeF size, double cornerRadius, bool isElevated, double devicePixelRatio);

} // namespace PanelShadow
