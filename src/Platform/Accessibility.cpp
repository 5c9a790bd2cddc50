/*
 * Answers for Wayland by delegation: typing counts as possible only when WaylandKeySynth finds a
 * kind for the offers and keymap availability.
 */
#include "Platform/Accessibility.h"

#include "Platform/Wayland/PasteKeymap.h"
#include "Platform/Wayland/WaylandKeySynth.h"

bool Accessibility::isWaylandSession()
{
    return WaylandSession::isSession();
}

Accessibility::Access Accessibility::waylandAccess(const WaylandSession::Offers& offers)
{
    return WaylandKeySynth::kindFor(offers, PasteKeymap::shared().has_value()) ? Access::waylandKeyboard : Access::wayland;
}
