#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/PasteKey.h"

// Bringing a top-level window of another application to the front, and asking where the keyboard focus is.
// Window ids are the implementation's own: on X11 the application's client window (as the window
// manager's active-window property names it) or any window inside it; on a Wayland desktop that lists its
// windows, that list's ids.
class WindowFocus : public QObject {
    Q_OBJECT
public:
    using WindowId = uint32_t;

    ~WindowFocus() override = default;

    // Whether the window still exists (a closed window does not).
    virtual bool exists(WindowId window) = 0;
    // Whether the keyboard focus is inside that window's top-level, and a window manager, where one
    // runs, has settled on it.
    virtual bool hasFocus(WindowId window) = 0;
    // Asks the window manager to activate the window (raise it and give it the focus). Returns at once;
    // whether it worked shows later through `hasFocus`, usually with an `activeWindowChanged` first.
    virtual void activate(WindowId window, uint32_t timestamp = 0) = 0;

    // The window in front, to return to and paste into: the window manager's active window when it names
    // one that is not this process's, else the top-level window that holds the keyboard focus; never one
    // of this process's own windows, none when the focus is nowhere.
    virtual std::optional<WindowId> frontmostWindow() = 0;

    // The names the window's application goes by; all empty when it gives none or is unknown.
    virtual WindowApplication applicationOf(WindowId) { return {}; }
    // Whether `other`, a window another program named (as the one to hand the clipboard to), belongs to
    // the program that made `window`; true when `other` is 0 or this desktop cannot tell.
    virtual bool sameProgram(WindowId, uint32_t) { return true; }

Q_SIGNALS:
    // The window manager announced a different active window.
    void activeWindowChanged();
};
