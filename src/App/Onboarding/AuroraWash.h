#pragma once

#include <QRectF>

class QPainter;

// The soft light across the top of the onboarding window: three radial washes of blue, cyan and
// lavender, each fading to clear. A still picture scaled to the window; it takes no input.
namespace AuroraWash {

struct Wash {
    double centreX; // unit coordinates of the rectangle
    double centreY;
    double radius;  // points
};
// The three washes, back to front: wash35, washCyan, washLavender.
const Wash (&washes())[3];

void paint(QPainter& painter, const QRectF& rect);

} // namespace AuroraWash
