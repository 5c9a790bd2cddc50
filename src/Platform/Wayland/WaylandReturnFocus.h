#pragma once

#include <functional>
#include <memory>

#include "Platform/WindowFocus.h"

class KWinActiveWindow;

// The window to paste into on a Wayland desktop that names its windows to no other program: the one the
// compositor gives the keyboard back to once Tavrix's own window lets it go (`returnWindow`). It counts
// as having the focus from a short settling time after the return was asked until it goes stale, while
// none of Tavrix's windows holds the keyboard. Windows on XWayland that X11 names are told and activated through `x11`.
// On KWin, whose scripting reports the active window (`kwin`), that window is named by the last one KWin
// had active before Tavrix's own.
class WaylandReturnFocus final : public WindowFocus {
    Q_OBJECT
public:
    // No X11 window id has its top bits set (resource ids are 29 bits wide).
    static constexpr WindowId returnWindow = 0xFFFFFFFFu;
    // Nothing tells when the compositor has handed the keyboard on. Measured on headless sway 1.7, from
    // unmapping a focused XWayland window to sway's focus event for the native window it returns to
    // (xdotool's start included): 0.08-0.24 s idle, up to 0.37 s with 64 spinning processes on 8 cores.
    static constexpr double settleDelay = 0.5;
    // A return asked longer ago than this belongs to an earlier paste (a paste waits at most 2 s).
    static constexpr double returnLifetime = 2.5;

    // `now` counts seconds; by default the steady clock.
    explicit WaylandReturnFocus(std::unique_ptr<WindowFocus> x11, std::function<double()> now = {},
        std::shared_ptr<KWinActiveWindow> kwin = nullptr);
    ~WaylandReturnFocus() override;

    bool exists(WindowId window) override;
    bool hasFocus(WindowId window) override;
    void activate(WindowId window, uint32_t timestamp = 0) override;
    // An X11 window when X11 names one in front; else, unless one of Tavrix's own windows has the
    // keyboard, the window the compositor will return to.
    std::optional<WindowId> frontmostWindow() override;
    // An X11 window's WM_CLASS; for the window the compositor returns to, what KWin reported of it, else
    // nothing (nothing names it).
    WindowApplication applicationOf(WindowId window) override;
    // A Wayland window's reads come through XWayland's own client, if at all: not told apart.
    bool sameProgram(WindowId window, uint32_t other) override;

private:
    // Whether one of Tavrix's windows holds the keyboard.
    bool ownWindowHasKeyboard();
    // When one does as a paste or a summon begins, any return asked before is over.
    void endEarlierReturn();
    std::optional<double> sinceReturnAsked() const;

    std::unique_ptr<WindowFocus> x11_;
    std::function<double()> now_;
    std::shared_ptr<KWinActiveWindow> kwin_;
    // When the return was asked, since one of Tavrix's windows was last seen with the keyboard.
    std::optional<double> returnAskedAt_;
    // When one of Tavrix's windows was last seen with the keyboard while a paste waited.
    std::optional<double> ownKeyboardSeenAt_;
};
