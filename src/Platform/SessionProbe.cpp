/*
 * Finds out, without Qt's own connection, whether typing into other windows, grabbing the keyboard
 * and opening the display would work. The X checks each open a connection of their own and hand it
 * to Connection, which closes it on every way out of the function.
 */
#include "Platform/SessionProbe.h"

#include "Platform/X11/XcbReply.h"
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "Platform/SessionSummary.h"
#include "Platform/X11/XcbSession.h"

namespace SessionProbe {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

} // namespace

Accessibility::Access pasteAccess()
{
    if (Accessibility::isWaylandSession()) {
        if (!WaylandSession::isLive())
            return Accessibility::Access::waylandConnecting;
        // Only the plain answer wayland goes on to the portal; with another answer the portal is
        // not asked at all.
        const Accessibility::Access compositor = Accessibility::waylandAccess(WaylandSession::offers());
        if (compositor != Accessibility::Access::wayland)
            return compositor;
        // The portal's session belongs to the running program: what the user answered it says.
        return SessionSummary::portalAccess(SessionSummary::remoteDesktopVersion(), PortalRemoteDesktop::storedAnswer(UserDefaults()));
    }
    const XcbSession::PrivateConnection display = XcbSession::openPrivateConnection();
    if (!display.connection)
        return Accessibility::Access::otherDisplay;
    const Connection owner(display.connection);
    // xcb keeps this reply with the connection, so it is not freed here and has to be read while
    // owner lives.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(owner.get(), &xcb_test_id);
    return xtest && xtest->present ? Accessibility::Access::granted : Accessibility::Access::noXTest;
}

KeyboardGrab keyboardGrab()
{
    const XcbSession::PrivateConnection display = XcbSession::openPrivateConnection();
    if (!display.connection)
        return KeyboardGrab::unchecked;
    const Connection owner(display.connection);
    const XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(owner.get(),
        xcb_grab_keyboard(owner.get(), 0, display.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    if (!reply)
        return KeyboardGrab::unchecked;
    const uint8_t status = reply->status;
    if (status == XCB_GRAB_STATUS_SUCCESS) {
        // The ungrab would wait in xcb's output buffer, so it is flushed at once to give the
        // keyboard back to the other clients.
        xcb_ungrab_keyboard(owner.get(), XCB_CURRENT_TIME);
        xcb_flush(owner.get());
        return KeyboardGrab::free;
    }
    // Other statuses, such as a frozen keyboard, do not prove that another client holds it and
    // count as unchecked.
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED ? KeyboardGrab::held : KeyboardGrab::unchecked;
}

std::optional<QString> unopenableDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Only the start of the value counts: xcb;wayland is checked, while wayland;xcb is left to Qt.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return std::nullopt;
    if (platform.isEmpty() && Accessibility::isWaylandSession())
        return std::nullopt;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QString();
    // xcb_connect returns an object even when it fails, so the failure is asked of that object,
    // and it has to be disconnected in either case.
    const Connection connection(xcb_connect(display.constData(), nullptr));
    if (!xcb_connection_has_error(connection.get()))
        return std::nullopt;
    return QString::fromLocal8Bit(display);
}

} // namespace SessionProbe
