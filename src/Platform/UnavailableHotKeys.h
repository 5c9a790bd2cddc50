#pragma once

#include "Platform/HotKeys.h"

// Without an X11 display (Wayland without XWayland, offscreen) no key can be grabbed.
class UnavailableHotKeys final : public HotKeys {
public:
    bool grab(HotKeyID, std::uint16_t, ModifierKeys, int* status) override
    {
        if (status)
            *status = -1;
        return false;
    }
    void ungrab(HotKeyID) override {}
};
