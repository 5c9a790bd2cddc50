#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "Platform/Fonts.h"

// Colours and fonts shared by the settings window's rows and panes, from the widget's palette: the
// system colours come in a light and a dark variant, chosen by the palette's window colour.
namespace SettingsStyle {

enum class SystemColor { red, orange, green, blue, gray };

bool isDark(const QPalette& palette);
QColor system(SystemColor color, const QPalette& palette);
QColor accent(const QPalette& palette);
QColor secondaryText(const QPalette& palette);
QColor tertiaryText(const QPalette& palette);
QColor separator(const QPalette& palette);
// The grouped form's section fill, and the settings window's sidebar.
QColor groupFill(const QPalette& palette);
QColor sidebarFill(const QPalette& palette);

// The system font at n pixels (the design's points are logical pixels here).
QFont font(int pixelSize, Fonts::Weight weight = Fonts::Weight::Regular);

} // namespace SettingsStyle
