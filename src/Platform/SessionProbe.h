#pragma once

#include <QString>
#include <optional>

#include "Platform/Accessibility.h"

// Checks of the desktop session made over a connection of their own, for reports that run without a
// Qt platform (no application window, no Qt X connection).
namespace SessionProbe {

// Whether other windows can be typed into: a Wayland session with or without a keyboard for Tavrix, else
// an X server with or without XTEST, else no display at all.
Accessibility::Access pasteAccess();

enum class KeyboardGrab {
    free,      // the keyboard could be grabbed (and was released at once)
    held,      // another client holds the keyboard: global shortcuts and typing are captured
    unchecked, // no X display to ask
};
// Grabs the keyboard on the root window for an instant to learn whether another client holds it.
KeyboardGrab keyboardGrab();

// The X display Qt's xcb platform would open for this process, when it cannot be opened (empty when
// DISPLAY is not set at all): asked before the application object is made, since Qt aborts on it. None
// when it opens, when another platform than xcb is asked for, or in a Wayland session with no platform
// named (Qt then chooses for itself).
std::optional<QString> unopenableDisplay();

} // namespace SessionProbe
