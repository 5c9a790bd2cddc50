#pragma once

#include "Platform/WaylandSession.h"

// Whether Tavrix may type into other applications' windows. On this platform that is not a permission
// the user grants: it holds in an X11 session whose server offers the XTEST extension, or in a Wayland
// session whose compositor gives its clients a keyboard of their own, and it cannot change while the
// program runs.
class Accessibility {
public:
    enum class Access {
        granted,         // X11 with XTEST
        wayland,         // a Wayland session whose compositor lets no program type into other windows
        noXTest,         // X11 without the XTEST extension
        otherDisplay,    // neither X11 nor Wayland (e.g. an offscreen platform): nowhere to type
        waylandKeyboard, // a Wayland session whose compositor types for Tavrix (a virtual keyboard, KWin's fake input)
    };

    virtual ~Accessibility() = default;
    virtual Access access() const = 0;
    bool isTrusted() const { return canType(access()); }
    static bool canType(Access access) { return access == Access::granted || access == Access::waylandKeyboard; }
    // Whether the desktop session is a Wayland one: WAYLAND_DISPLAY names a compositor that answers.
    static bool isWaylandSession();
    // What a Wayland compositor offering `offers` allows: typing where it has a keyboard for Tavrix.
    static Access waylandAccess(const WaylandSession::Offers& offers);
};
