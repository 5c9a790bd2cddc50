#pragma once

#include <QColor>

struct Appearance;

// The colours only the onboarding paints with.
namespace OnboardingColors {

// The accent: the desktop's selection colour.
QColor accent(const Appearance& appearance);
QColor accent(const Appearance& appearance, double opacity);
// `a` moved towards `b` by t (0 to 1), alpha included.
QColor mix(const QColor& a, const QColor& b, double t);
// The green of a done check mark.
QColor success();

// The light washes across the top of the window (sRGB, opacity applied).
const QColor& wash35();      // 0.42, 0.70, 0.98 at 0.30
const QColor& wash20();      // 0.62, 0.82, 1.00 at 0.18
const QColor& washCyan();    // 0.60, 0.90, 0.95 at 0.22
const QColor& washLavender(); // 0.76, 0.79, 1.00 at 0.24

} // namespace OnboardingColors
