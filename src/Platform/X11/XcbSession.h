#pragma once

#include <QByteArray>
#include <QRect>
#include <cstdint>

struct xcb_connection_t;

// The X connection Qt's xcb platform already holds, for the platform classes that talk X11 themselves.
// Everything answers "absent" on any other platform (offscreen, Wayland).
namespace XcbSession {

// Qt's own connection, or null when the application does not run on xcb.
xcb_connection_t* connection();
// The root window of the default screen, or 0.
uint32_t rootWindow();
// The atom of that name on Qt's connection (created when missing), from the one cache of that
// connection; 0 without a connection.
uint32_t atom(const QByteArray& name);
// True when a window of Qt's connection owns the named selection, as the server answers now (Qt's own
// view stays "ours" after the server refused its claim). False without a connection.
bool ownsSelection(const QByteArray& selection);
// The child of the root window that holds `window` (its frame, under a reparenting window manager),
// or 0 when the window does not exist. The root itself maps to itself.
uint32_t topLevelOf(xcb_connection_t* connection, uint32_t window);

// Where the XEmbed system tray is (the window that owns _NET_SYSTEM_TRAY_S0, the tray of the first
// screen), in root coordinates, as the server answers now; empty when there is none or no connection.
QRect systemTrayGeometry();

// A new connection of our own to the display, with the root window of its default screen, for work
// that must not wait behind Qt's event handling. Null (and root 0) when no display can be reached.
struct PrivateConnection {
    xcb_connection_t* connection = nullptr;
    uint32_t root = 0;
};
PrivateConnection openPrivateConnection();

} // namespace XcbSession
