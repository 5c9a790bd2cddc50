/*
 * Derives the accent from the current appearance on each call, so it follows a changed one, while
 * the success green and the washes are fixed values.
 */
#include "App/Onboarding/OnboardingColors.h"

#include "Platform/Appearance.h"

namespace {

QColor rgb(double red, double green, double blue, double opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

} // namespace

namespace OnboardingColors {

QColor accent(const Appearance& appearance)
{
    return appearance.selectedContentBackground;
}

QColor accent(const Appearance& appearance, double opacity)
{
    QColor colour = accent(appearance);
    // Multiplies the alpha the accent already has instead of replacing it: 0.8 at opacity 0.5
    // becomes 0.4.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// Each channel moves in a straight line, so 0.2 towards 0.6 at t = 0.25 gives 0.3. t is not
// clamped here; callers keep it between 0 and 1.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor success()
{
    return rgb(0.20, 0.73, 0.33, 1);
}

// Function-local statics: each is made once, on first use, also when first asked from two threads.
const QColor& wash35()
{
    static const QColor colour = rgb(0.42, 0.70, 0.98, 0.30);
    return colour;
}

const QColor& wash20()
{
    static const QColor colour = rgb(0.62, 0.82, 1.00, 0.18);
    return colour;
}

const QColor& washCyan()
{
    static const QColor colour = rgb(0.60, 0.90, 0.95, 0.22);
    return colour;
}

const QColor& washLavender()
{
    static const QColor colour = rgb(0.76, 0.79, 1.00, 0.24);
    return colour;
}

} // namespace OnboardingColors
