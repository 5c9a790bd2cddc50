/*
 * Derives colours from the palette it is given and fonts from the application's, keeping nothing
 * between calls, so a changed palette shows at the next call. isDark() makes the light or dark
 * choice for the fixed system colours, the faded text shades and the fills.
 */
#include "App/SettingsStyle.h"

#include <QApplication>

namespace SettingsStyle {

// Judged by the window colour alone: lightness 127 is dark, 128 is light.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor system(SystemColor color, const QPalette& palette)
{
    const bool dark = isDark(palette);
    switch (color) {
    case SystemColor::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case SystemColor::green:
        return dark ? QColor(48, 209, 88) : QColor(40, 167, 69);
    case SystemColor::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case SystemColor::gray:
        return dark ? QColor(152, 152, 157) : QColor(142, 142, 147);
    }
    return palette.color(QPalette::Text);
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

static QColor textAt(const QPalette& palette, double alpha)
{
    QColor c = palette.color(QPalette::WindowText);
    // Replaces the alpha of the text colour, so the shade blends with whatever lies beneath.
    c.setAlphaF(alpha);
    return c;
}

QColor secondaryText(const QPalette& palette)
{
    return textAt(palette, isDark(palette) ? 0.55 : 0.5);
}

QColor tertiaryText(const QPalette& palette)
{
    return textAt(palette, isDark(palette) ? 0.25 : 0.26);
}

QColor separator(const QPalette& palette)
{
    return textAt(palette, isDark(palette) ? 0.16 : 0.1);
}

QColor groupFill(const QPalette& palette)
{
    // In the dark the window colour is raised by 35 %, so a value of 40 becomes 54; pure black
    // would stay black.
    return isDark(palette) ? palette.color(QPalette::Window).lighter(135) : palette.color(QPalette::Base);
}

QColor formBackground(const QPalette& palette)
{
    return isDark(palette) ? palette.color(QPalette::Window) : palette.color(QPalette::Window).darker(104);
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace SettingsStyle
