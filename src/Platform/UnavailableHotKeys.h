#pragma once

#include "Platform/HotKeys.h"

// Where no key can be grabbed: without an X11 display (offscreen), or in a Wayland session whose desktop
// offers no way to bind one (a grab through XWayland would only see keys over X windows).
class UnavailableHotKeys final : public HotKeys {
public:
    explicit UnavailableHotKeys(HotKeyBinding::Route route = HotKeyBinding::Route::keyGrab) : route_(route) {}
    HotKeyBinding binding() const override { return {route_, HotKeyBinding::State::idle, {}}; }
    bool grab(HotKeyID, std::uint16_t, ModifierKeys, int* status) override
    {
        if (status)
            *status = -1;
        return false;
    }
    void ungrab(HotKeyID) override {}

private:
    HotKeyBinding::Route route_;
};
