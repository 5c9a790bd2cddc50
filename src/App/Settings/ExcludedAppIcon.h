#pragma once

#include <QIcon>
#include <QPalette>

#include "Platform/DesktopEntryIndex.h"

// The 16-point icon of an excluded application: its desktop entry's icon from the icon theme, or, for
// an application that is not installed (or has no icon), four grey tiles.
namespace ExcludedAppIcon {

inline constexpr int size = 16;

QIcon icon(const DesktopEntryIndex::Entry* entry, const QPalette& palette = QPalette());
QIcon missing(const QPalette& palette);

} // namespace ExcludedAppIcon
