#pragma once

#include <memory>

#include "Platform/Workspace.h"
#include "Platform/X11/X11Workspace.h"

class DesktopEntryIndex;
class WaylandToplevels;

// The application in front on a Wayland desktop that lists its windows: the compositor's active
// top-level window, its application id mapped to a desktop-file id as a window class is on X11. An X11
// program's window (on XWayland) is named by the X11 workspace instead, which reads its GTK id or desktop
// file and knows Tavrix's own windows; the list only decides that it is the one in front.
class WaylandWorkspace final : public Workspace {
public:
    explicit WaylandWorkspace(std::shared_ptr<WaylandToplevels> toplevels, const DesktopEntryIndex* index = nullptr);

    FrontmostApplication frontmostApplication() const override;
    // Only an X11 clipboard owner can be told: a Wayland copy does not say which client made it, and the
    // application in front is the best guess there.
    std::optional<FrontmostApplication> copyingApplication(const FrontmostApplication& front) const override;
    bool seesEveryApplication() const override { return true; }

private:
    std::shared_ptr<WaylandToplevels> toplevels_;
    const DesktopEntryIndex* index_;
    X11Workspace x11_;
};
