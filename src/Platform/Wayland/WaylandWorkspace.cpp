#include "Platform/Wayland/WaylandWorkspace.h"

#include <QGuiApplication>

#include "Platform/Wayland/WaylandToplevels.h"

WaylandWorkspace::WaylandWorkspace(std::shared_ptr<WaylandToplevels> toplevels, const DesktopEntryIndex* index)
    : toplevels_(std::move(toplevels)), index_(index), x11_(index)
{
}

FrontmostApplication WaylandWorkspace::frontmostApplication() const
{
    const std::optional<WaylandToplevels::Toplevel> front = toplevels_->activated();
    // XWayland's active window counts only while the compositor's active one is that window: the X11
    // property may lag behind a move to a Wayland window, and a password manager there must be seen.
    FrontmostApplication x11 = x11_.frontmostApplication();
    if (x11.windowID && (!front || front->appId.isEmpty() || x11_.hasWindowClass(*x11.windowID, front->appId)))
        return x11;
    if (!front)
        return {};
    FrontmostApplication app;
    if (!front->title.isEmpty())
        app.windowTitle = front->title;
    if (WaylandToplevels::isOwnApplication(front->appId)) {
        app.identity = ownIdentity();
        app.name = QGuiApplication::applicationDisplayName();
        return app;
    }
    if (!front->appId.isEmpty())
        nameByAppId(app, front->appId, index_);
    return app;
}

std::optional<FrontmostApplication> WaylandWorkspace::copyingApplication(const FrontmostApplication& front) const
{
    // An X11 window in front: the X11 clipboard's owner tells whether it made the copy (a copy made in a
    // Wayland window leaves XWayland's own bridge as that owner, which names nobody).
    if (front.windowID)
        return x11_.copyingApplication(front);
    return std::nullopt;
}
