#pragma once

#include <QIcon>
#include <QPalette>

#include "Platform/DesktopEntryIndex.h"

// The 16-point icon of an excluded application: its desktop entry's icon from the icon theme, or, for
// an application that is not installed (or has no icon), the first letter of its name on a grey tile.
namespace ExcludedAppIcon {

inline constexpr int size = 16;

QIcon icon(const DesktopEntryIndex::Entry* entry, const QPalette& palette = QPalette(), const QString& name = {});
QIcon missing(const QPalette& palette, const QString& name);

} // namespace ExcludedAppIcon
