#pragma once

#include <memory>

#include "Platform/WindowFocus.h"

class WaylandToplevels;

// The window to paste into on a Wayland desktop that lists its windows, told and brought back through
// that list, Wayland-native and XWayland windows alike. Window ids are the list's own (not X window
// ids); Tavrix's own windows are never the one in front.
class WaylandWindowFocus final : public WindowFocus {
    Q_OBJECT
public:
    explicit WaylandWindowFocus(std::shared_ptr<WaylandToplevels> toplevels);
    ~WaylandWindowFocus() override;

    bool exists(WindowId window) override;
    bool hasFocus(WindowId window) override;
    void activate(WindowId window, uint32_t timestamp = 0) override;
    std::optional<WindowId> frontmostWindow() override;
    WindowApplication applicationOf(WindowId window) override; // its application id

private:
    std::shared_ptr<WaylandToplevels> toplevels_;
    int handler_ = 0;
};
