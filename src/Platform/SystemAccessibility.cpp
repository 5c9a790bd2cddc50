#include "Platform/SystemAccessibility.h"

#include "Platform/XcbSession.h"

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

Accessibility::Access SystemAccessibility::access() const
{
    // A Wayland session stays one even when Tavrix itself runs through XWayland: XTest there reaches only
    // other XWayland windows, so nothing it types can be trusted to land in the window the user came from.
    const bool waylandSession = isWaylandSession() || QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (waylandSession)
        return Access::wayland;
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return Access::otherDisplay;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    return xtest && xtest->present ? Access::granted : Access::noXTest;
}
