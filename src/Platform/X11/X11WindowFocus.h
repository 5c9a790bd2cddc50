#pragma once

#include "Platform/WindowFocus.h"
#include "Platform/X11/XcbAtoms.h"

class QSocketNotifier;
struct xcb_connection_t;

// WindowFocus over EWMH: `_NET_ACTIVE_WINDOW` requests to the window manager, and the root window's
// property changes read on a connection of our own, so Qt's event mask on the root stays untouched.
// Without an EWMH window manager the focus is set directly.
class X11WindowFocus final : public WindowFocus {
    Q_OBJECT
public:
    explicit X11WindowFocus(xcb_connection_t* connection);
    ~X11WindowFocus() override;

    bool exists(WindowId window) override;
    bool hasFocus(WindowId window) override;
    void activate(WindowId window, uint32_t timestamp) override;
    std::optional<WindowId> frontmostWindow() override;
    WindowApplication applicationOf(WindowId window) override; // its WM_CLASS
    // The X server hands each client a range of resource ids: two windows from the same range come from
    // the same connection.
    bool sameProgram(WindowId window, uint32_t other) override;

private:
    void watchRoot();
    void readWatchEvents();
    bool windowManagerSupportsActivation();
    // The window the window manager names active (`_NET_ACTIVE_WINDOW`), or 0.
    uint32_t activeWindow();
    bool isOwnWindow(WindowId window);
    // Whether the window manager manages the window (it carries WM_STATE).
    bool isClient(uint32_t window);
    uint32_t clientWindowOf(uint32_t window);

    xcb_connection_t* connection_;
    XcbAtoms atoms_;
    uint32_t root_ = 0;
    uint32_t activeAtom_ = 0;
    xcb_connection_t* watch_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};
