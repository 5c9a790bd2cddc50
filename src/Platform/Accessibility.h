#pragma once

#include "Platform/Wayland/WaylandSession.h"

// Whether Tavrix may type into other applications' windows: in an X11 session whose server offers the
// XTEST extension, or in a Wayland session whose compositor gives its clients a keyboard of their own,
// neither of which changes while the program runs (but for the times Tavrix's connection to the
// compositor is down); or, where the compositor gives none (GNOME), once the
// user allows it in the desktop's own dialog, asked through its portal.
class Accessibility {
public:
    enum class Access {
        granted,         // X11 with XTEST
        wayland,         // a Wayland session whose compositor lets no program type into other windows
        noXTest,         // X11 without the XTEST extension
        otherDisplay,    // neither X11 nor Wayland (e.g. an offscreen platform): nowhere to type
        waylandKeyboard, // a Wayland session whose compositor types for Tavrix (a virtual keyboard, KWin's fake input)
        portal,          // a Wayland session whose desktop types for a program the user allows: not allowed yet
        portalGranted,   // the same, allowed
        portalRefused,   // the same, and the user said no
        portalFailed,    // the same, and the desktop could not start typing (the user refused nothing)
        waylandConnecting, // a Wayland session whose compositor Tavrix has no connection to yet (or again)
    };

    virtual ~Accessibility() = default;
    virtual Access access() const = 0;
    bool isTrusted() const { return canType(access()); }
    static bool canType(Access access)
    {
        return access == Access::granted || access == Access::waylandKeyboard || access == Access::portalGranted;
    }
    // Whether the user can allow typing here, in the desktop's own dialog (`request`).
    static bool canAsk(Access access)
    {
        return access == Access::portal || access == Access::portalRefused || access == Access::portalFailed;
    }
    // Where it is `portalFailed`: what failed, in words.
    virtual QString failure() const { return {}; }
    // Where typing goes through the desktop's dialog: whether it asks again at each start (its portal
    // keeps no permission: RemoteDesktop version 1, without `persist_mode`).
    virtual bool asksAtEachStart() const { return false; }
    // Shows the desktop's dialog that asks the user to let Tavrix type, where there is one.
    virtual void request() {}
    // Whether the desktop session is a Wayland one, as its environment says (WaylandSession::isSession).
    static bool isWaylandSession();
    // What a Wayland compositor offering `offers` allows: typing where it has a keyboard for Tavrix.
    static Access waylandAccess(const WaylandSession::Offers& offers);
};
