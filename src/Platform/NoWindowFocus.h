#pragma once

#include "Platform/WindowFocus.h"

// Window focus without an X11 display: it knows no windows.
class NoWindowFocus final : public WindowFocus {
public:
    bool exists(WindowId) override { return false; }
    bool hasFocus(WindowId) override { return false; }
    void activate(WindowId, uint32_t) override {}
    std::optional<WindowId> frontmostWindow() override { return std::nullopt; }
};
