#pragma once

// Whether Tavrix may type into other applications' windows. On this platform that is not a permission
// the user grants: it holds in an X11 session whose server offers the XTEST extension, and it cannot
// change while the program runs.
class Accessibility {
public:
    enum class Access {
        granted,      // X11 with XTEST
        wayland,      // a Wayland session: other windows cannot be typed into
        noXTest,      // X11 without the XTEST extension
        otherDisplay, // neither X11 nor Wayland (e.g. an offscreen platform): nowhere to type
    };

    virtual ~Accessibility() = default;
    virtual Access access() const = 0;
    bool isTrusted() const { return access() == Access::granted; }
    // Whether the desktop session is a Wayland one: WAYLAND_DISPLAY names a compositor that answers.
    static bool isWaylandSession();
};
