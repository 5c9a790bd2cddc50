/*
 * Draws a focus ring inside a control's outline and picks a colour for it that stands out. paint()
 * only strokes; against() moves the wanted colour in steps towards white or black, testing each by
 * the contrast ratio computed from relative luminance.
 */
#include "App/Onboarding/FocusRing.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace FocusRing {

void paint(QPainter& painter, const QPainterPath& outline, const QColor& colour)
{
    painter.save();
    // The stroke is centred on the path: clipped to it, the whole width falls inside the control.
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.setPen(QPen(colour, 2 * width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.restore();
}

namespace {

double luminance(const QColor& c)
{
    // Undoes the sRGB transfer curve, since the weights below apply to linear light.
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 for equal luminance to 21 for black on white (1.05 / 0.05), whichever
    // colour comes first.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor against(const QColor& wanted, std::initializer_list<QColor> backgrounds)
{
    constexpr double enough = 3.2; // 3:1, with a margin for the ring's soft edge
    const auto shows = [&](const QColor& colour) {
        return std::all_of(backgrounds.begin(), backgrounds.end(), [&](const QColor& b) { return contrast(colour, b) >= enough; });
    };
    const QColor first = backgrounds.size() ? *backgrounds.begin() : QColor(Qt::white);
    // Near 0.18 white and black contrast about equally, roughly 4.6 to 1. Only the first
    // background sets the direction.
    const QColor towards = luminance(first) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    QColor colour = wanted;
    // Luminance ignores alpha, so the colour is made opaque for the test to match what is drawn.
    colour.setAlpha(255);
    // Each step mixes from the wanted colour, not from the last one: step 3 is 30 % of the way.
    // Step 10 is pure white or black and ends the search. With no backgrounds the test passes at
    // once and the wanted colour stays.
    for (int step = 1; step <= 10 && !shows(colour); ++step)
        colour = QColor::fromRgbF(float(wanted.redF() + (towards.redF() - wanted.redF()) * step / 10.0),
                                  float(wanted.greenF() + (towards.greenF() - wanted.greenF()) * step / 10.0),
                                  float(wanted.blueF() + (towards.blueF() - wanted.blueF()) * step / 10.0));
    return colour;
}

} // namespace FocusRing
