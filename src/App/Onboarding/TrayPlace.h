#pragma once

#include <QString>

// Where Tavrix's status icon shows on the desktop in use: in a tray on a panel along the top or the
// bottom of the screen, or nowhere, where running "tavrix" again is the way back to its settings.
enum class TrayPlace { none, topPanel, bottomPanel };

namespace TrayPlaces {

// The usual place of the tray on a desktop named as XDG_CURRENT_DESKTOP names it (e.g. "GNOME",
// "KDE", "ubuntu:GNOME"), for when the tray icon's own position is not known: GNOME's, Xfce's, MATE's,
// Budgie's and Pantheon's panels run along the top, and so does the bar of sway's default config
// ("position top"); Plasma's, Cinnamon's, LXQt's and i3's bar along the bottom.
TrayPlace forDesktop(const QString& currentDesktop);

} // namespace TrayPlaces
