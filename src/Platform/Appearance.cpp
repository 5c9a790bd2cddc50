/*
 * Derives a look from a few palette roles. The desktop's palette and the two fixed ones pass
 * through the same fromPalette, so light() and dark() differ from a live look only in their input,
 * while level() fades the foreground or a given colour on demand.
 */
#include "Platform/Appearance.h"

namespace {

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

// The material stands in for the blurred menu backdrop: the window colour, slightly see-through.
constexpr double materialOpacity = 0.95;
constexpr double separatorOpacity = 0.10;

// Colours are set without naming a group, so they also reach the Active group that fromPalette
// reads.
QPalette fixedPalette(bool dark)
{
    QPalette palette;
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2e) : QColor(0xf4, 0xf4, 0xf5);
    const QColor text = dark ? QColor(0xf2, 0xf2, 0xf4) : QColor(0x1d, 0x1d, 0x1f);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x20) : QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, dark ? QColor(0x2f, 0x6f, 0xd6) : QColor(0x2a, 0x6b, 0xd9));
    palette.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    return palette;
}

} // namespace

double Appearance::levelAlpha(Level level)
{
    switch (level) {
    case Level::Primary: return 1.0;
    case Level::Secondary: return 0.55;
    case Level::Tertiary: return 0.30;
    case Level::Quaternary: return 0.12;
    }
    return 1.0;
}

QColor Appearance::level(Level level, const std::optional<QColor>& base) const
{
    return withAlpha(base.value_or(foreground), levelAlpha(level));
}

// Leaves compositing and blurBehind at their default of true; a palette cannot tell them, so the
// caller sets them afterwards.
Appearance Appearance::fromPalette(const QPalette& palette, bool reduceMotion)
{
    Appearance a;
    a.foreground = palette.color(QPalette::Active, QPalette::WindowText);
    a.windowBackground = palette.color(QPalette::Active, QPalette::Window);
    // Compares the two instead of using a fixed threshold: the dark palette's window, at about
    // 0.17 against text at 0.95, is dark; equal lightness counts as light.
    a.isDark = a.windowBackground.lightnessF() < a.foreground.lightnessF();
    a.reduceMotion = reduceMotion;
    a.selectedContentBackground = palette.color(QPalette::Active, QPalette::Highlight);
    a.alternateSelectedControlText = palette.color(QPalette::Active, QPalette::HighlightedText);
    a.separator = withAlpha(a.foreground, separatorOpacity);
    a.menuMaterial = withAlpha(a.windowBackground, materialOpacity);
    return a;
}

Appearance Appearance::light()
{
    return fromPalette(fixedPalette(false));
}

Appearance Appearance::dark()
{
    return fromPalette(fixedPalette(true));
}
