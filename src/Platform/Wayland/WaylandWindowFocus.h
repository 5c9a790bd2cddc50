#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/WindowFocus.h"

class WaylandToplevels;

// The window to paste into on a Wayland desktop that lists its windows, told and brought back through
// that list, Wayland-native and XWayland windows alike. Window ids are the list's own (not X window
// ids); Tavrix's own windows are never the one in front.
class WaylandWindowFocus final : public WindowFocus {
    Q_OBJECT
public:
    // Whether XWayland's own focus is on the X window of that application id and title; none when no
    // X window is that one (a Wayland-native window).
    using XWaylandFocus = std::function<std::optional<bool>(const QString& appId, const QString& title)>;

    // An XWayland window has the focus only once XWayland's own focus is on it too: the compositor
    // names it active before XWayland has handled the request to focus it, and keys typed meanwhile
    // are lost (one paste in five into Mousepad on sway with every core busy).
    explicit WaylandWindowFocus(std::shared_ptr<WaylandToplevels> toplevels, XWaylandFocus xwaylandFocus = {});
    ~WaylandWindowFocus() override;

    bool exists(WindowId window) override;
    bool hasFocus(WindowId window) override;
    void activate(WindowId window, uint32_t timestamp = 0) override;
    std::optional<WindowId> frontmostWindow() override;
    WindowApplication applicationOf(WindowId window) override; // its application id

private:
    std::shared_ptr<WaylandToplevels> toplevels_;
    XWaylandFocus xwaylandFocus_;
    int handler_ = 0;
};
