#pragma once

#include <QRectF>

class QPainter;
struct Appearance;

// The tile surface under the setup rows, the keycaps and the pictured menu bar: the card material in a
// continuous rounded rectangle with a one-pixel border just inside its edge, in the primary colour at
// 8 %. There is no glass to tint on this platform, so `tinted` changes nothing.
void glassTile(QPainter& painter, const QRectF& rect, double cornerRadius, bool tinted, const Appearance& appearance);
