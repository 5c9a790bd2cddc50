/*
 * Derives the settings window's colours from the palette it is given and keeps no state, so a
 * caller that asks again while painting follows a switch between light and dark. Apart from
 * accent() and font(), the functions go through Appearance, directly or by way of isDark().
 */
#include "App/Settings/SettingsStyle.h"

#include "Platform/Appearance.h"
#include "Platform/Fonts.h"

namespace SettingsStyle {

bool isDark(const QPalette& palette)
{
    return Appearance::fromPalette(palette).isDark;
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

QColor secondaryText(const QPalette& palette)
{
    return Appearance::fromPalette(palette).level(Appearance::Level::Secondary);
}

QColor tertiaryText(const QPalette& palette)
{
    return Appearance::fromPalette(palette).level(Appearance::Level::Tertiary);
}

QColor separator(const QPalette& palette)
{
    return Appearance::fromPalette(palette).separator;
}

QColor groupFill(const QPalette& palette)
{
    // lighter(135) multiplies the brightness by 1.35: a window of grey 40 gives a group of grey
    // 54.
    return isDark(palette) ? palette.color(QPalette::Window).lighter(135) : palette.color(QPalette::Base);
}

QColor sidebarFill(const QPalette& palette)
{
    // darker() divides the brightness: grey 240 becomes about 226 at 106, and grey 40 becomes 32
    // at 125. The same ratio moves a dark grey by fewer steps, hence its larger factor.
    return palette.color(QPalette::Window).darker(isDark(palette) ? 125 : 106);
}

QFont font(int pixelSize, Fonts::Weight weight)
{
    return Fonts::ui(pixelSize, weight);
}

} // namespace SettingsStyle
