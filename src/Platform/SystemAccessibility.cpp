#include "Platform/SystemAccessibility.h"

#include "Platform/Portal/PortalRemoteDesktop.h"
#include "Platform/X11/XcbSession.h"

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

SystemAccessibility::SystemAccessibility(Portal portal) : portal_(std::move(portal)) {}

void SystemAccessibility::request()
{
    if (const auto portal = this->portal())
        portal->ask();
}

QString SystemAccessibility::failure() const
{
    const auto portal = this->portal();
    return portal ? portal->failure() : QString();
}

bool SystemAccessibility::asksAtEachStart() const
{
    const auto portal = this->portal();
    return portal && portal->version() > 0 && portal->version() < 2;
}

Accessibility::Access SystemAccessibility::access() const
{
    // A Wayland session stays one even when Tavrix itself runs through XWayland: XTest there reaches only
    // other XWayland windows, so nothing it types can be trusted to land in the window the user came from.
    // Typing goes through the compositor there, where it gives Tavrix a keyboard of its own; a process
    // without a desktop platform (offscreen) never types into the user's windows.
    const QString platform = QGuiApplication::platformName();
    const bool waylandPlatform = platform.startsWith(QLatin1String("wayland"));
    if (isWaylandSession()) {
        if (!waylandPlatform && platform != QLatin1String("xcb"))
            return Access::wayland;
        if (!WaylandSession::isLive())
            return Access::waylandConnecting;
        const Access compositor = waylandAccess(WaylandSession::offers());
        const auto portal = this->portal();
        if (compositor != Access::wayland || !portal)
            return compositor;
        switch (portal->grant()) {
        case PortalRemoteDesktop::Grant::unasked:
        case PortalRemoteDesktop::Grant::asking: return Access::portal;
        case PortalRemoteDesktop::Grant::granted: return Access::portalGranted;
        case PortalRemoteDesktop::Grant::refused: return Access::portalRefused;
        case PortalRemoteDesktop::Grant::failed: return Access::portalFailed;
        case PortalRemoteDesktop::Grant::unknown:
        case PortalRemoteDesktop::Grant::unavailable: break;
        }
        return Access::wayland;
    }
    if (waylandPlatform)
        return Access::wayland;
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return Access::otherDisplay;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    return xtest && xtest->present ? Access::granted : Access::noXTest;
}
