#include "Platform/Accessibility.h"

#include "Platform/PasteKeymap.h"
#include "Platform/WaylandKeySynth.h"

bool Accessibility::isWaylandSession()
{
    return WaylandSession::isSession();
}

Accessibility::Access Accessibility::waylandAccess(const WaylandSession::Offers& offers)
{
    return WaylandKeySynth::kindFor(offers, PasteKeymap::shared().has_value()) ? Access::waylandKeyboard : Access::wayland;
}
