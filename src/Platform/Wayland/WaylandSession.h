#pragma once

#include <QString>

// The Wayland session Tavrix may run in: one that WAYLAND_DISPLAY (or XDG_SESSION_TYPE=wayland) names,
// however slowly its compositor answers. Tavrix's windows stay on XWayland there; what X11 cannot see or
// do goes over Tavrix's own connection, which may come up late or go and come back.
namespace WaylandSession {

// What the compositor offers Tavrix's own connection, by need.
struct Offers {
    bool extDataControl = false;  // ext_data_control_manager_v1
    bool wlrDataControl = false;  // zwlr_data_control_manager_v1, version 2 or later
    bool virtualKeyboard = false; // zwp_virtual_keyboard_manager_v1
    bool kdeFakeInput = false;    // org_kde_kwin_fake_input, version 4 or later (the one that types keys)
    bool foreignToplevels = false; // zwlr_foreign_toplevel_manager_v1
    bool plasmaWindows = false;   // org_kde_plasma_window_management

    bool dataControl() const { return extDataControl || wlrDataControl; }
};

// True in a Wayland session, told by the environment alone: WAYLAND_DISPLAY is set, or
// XDG_SESSION_TYPE says "wayland".
bool isSession();
// True while Tavrix's own connection to the compositor is up.
bool isLive();
// The compositor's program name ("sway", "kwin_wayland"); empty outside a Wayland session or when unknown.
QString compositorName();
// What the compositor offers; all false outside a Wayland session.
Offers offers();

// Before the application object is made: in a Wayland session with XWayland, Tavrix's windows go on
// XWayland (they float, stay above and take the keyboard there), unless the user chose a Qt platform
// (an empty QT_QPA_PLATFORM is no choice: Qt takes it as unset).
void chooseWindowPlatform();

} // namespace WaylandSession
