#pragma once

#include "Platform/WindowFocus.h"

#include <map>
#include <set>
#include <vector>

// Windows that exist and the one that has the focus, as the test sets them. Activation only records the
// request; tests move the focus themselves, with or without the window manager's notice.
class FakeWindowFocus final : public WindowFocus {
    Q_OBJECT
public:
    std::set<WindowId> windows;
    WindowId focused = 0;
    std::vector<WindowId> activations;
    std::optional<WindowId> frontmost;
    std::map<WindowId, WindowApplication> applications;
    std::set<uint32_t> otherPrograms; // windows of programs other than the target's


    bool exists(WindowId window) override { return windows.count(window) > 0; }
    bool hasFocus(WindowId window) override { return window != 0 && window == focused; }
    void activate(WindowId window, uint32_t) override { activations.push_back(window); }
    std::optional<WindowId> frontmostWindow() override { return frontmost; }
    WindowApplication applicationOf(WindowId window) override
    {
        const auto it = applications.find(window);
        return it == applications.end() ? WindowApplication{} : it->second;
    }
    bool sameProgram(WindowId, uint32_t other) override { return otherPrograms.count(other) == 0; }

    // The window manager moves the focus and announces it.
    void focusAndNotify(WindowId window)
    {
        focused = window;
        Q_EMIT activeWindowChanged();
    }
};
