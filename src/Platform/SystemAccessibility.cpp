#include "Platform/SystemAccessibility.h"

#include "Platform/XcbSession.h"

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

Accessibility::Access SystemAccessibility::access() const
{
    // A Wayland session stays one even when Tavrix itself runs through XWayland: XTest there reaches only
    // other XWayland windows, so nothing it types can be trusted to land in the window the user came from.
    // Typing goes through the compositor there, where it gives Tavrix a keyboard of its own; a process
    // without a desktop platform (offscreen) never types into the user's windows.
    const QString platform = QGuiApplication::platformName();
    const bool waylandPlatform = platform.startsWith(QLatin1String("wayland"));
    if (isWaylandSession())
        return waylandPlatform || platform == QLatin1String("xcb") ? waylandAccess(WaylandSession::offers()) : Access::wayland;
    if (waylandPlatform)
        return Access::wayland;
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return Access::otherDisplay;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    return xtest && xtest->present ? Access::granted : Access::noXTest;
}
