#include "Platform/HotKeys.h"

#include "Platform/X11HotKeys.h"

namespace {

// Without an X11 display (Wayland without XWayland, offscreen) no key can be grabbed.
class UnavailableHotKeys final : public HotKeys {
public:
    bool grab(HotKeyID, const Shortcut&, int* status) override
    {
        if (status)
            *status = -1;
        return false;
    }
    void ungrab(HotKeyID) override {}
};

} // namespace

std::unique_ptr<HotKeys> HotKeys::createDefault()
{
    if (auto x11 = X11HotKeys::create())
        return x11;
    return std::make_unique<UnavailableHotKeys>();
}
