#pragma once

#include "Platform/Accessibility.h"

// Checks of the desktop session made over a connection of their own, for reports that run without a
// Qt platform (no application window, no Qt X connection).
namespace SessionProbe {

// Whether other windows can be typed into: a Wayland session, else an X server with or without XTEST,
// else no display at all.
Accessibility::Access pasteAccess();

enum class KeyboardGrab {
    free,      // the keyboard could be grabbed (and was released at once)
    held,      // another client holds the keyboard: global shortcuts and typing are captured
    unchecked, // no X display to ask
};
// Grabs the keyboard on the root window for an instant to learn whether another client holds it.
KeyboardGrab keyboardGrab();

} // namespace SessionProbe
