#pragma once

#include <functional>
#include <memory>

#include "Platform/WindowFocus.h"

// The window focus of a Wayland session whose compositor had not answered when Tavrix started: the
// fallback's (the window the keyboard returns to) until the compositor lists its windows, then the
// list's, so that a compositor slow at login still names the window in front and its application (a
// terminal's paste key, a copy's source). A window one of the two named is asked of that one.
class ConnectingWindowFocus final : public WindowFocus {
    Q_OBJECT
public:
    ConnectingWindowFocus(std::unique_ptr<WindowFocus> listed, std::unique_ptr<WindowFocus> fallback,
        std::function<bool()> listsWindows);

    bool exists(WindowId window) override;
    bool hasFocus(WindowId window) override;
    void activate(WindowId window, uint32_t timestamp = 0) override;
    std::optional<WindowId> frontmostWindow() override;
    WindowApplication applicationOf(WindowId window) override;
    bool sameProgram(WindowId window, uint32_t other) override;

private:
    WindowFocus& current();
    WindowFocus& namer(WindowId window);

    std::unique_ptr<WindowFocus> listed_;
    std::unique_ptr<WindowFocus> fallback_;
    std::function<bool()> listsWindows_;
    std::optional<WindowId> lastNamed_; // by `namedBy_`
    WindowFocus* namedBy_ = nullptr;
};
