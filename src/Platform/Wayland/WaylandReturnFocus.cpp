#include "Platform/Wayland/WaylandReturnFocus.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <chrono>

#include "Platform/Wayland/KWinActiveWindow.h"

namespace {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

WaylandReturnFocus::WaylandReturnFocus(std::unique_ptr<WindowFocus> x11, std::function<double()> now,
    std::shared_ptr<KWinActiveWindow> kwin)
    : x11_(std::move(x11)), now_(now ? std::move(now) : std::function<double()>(steadySeconds)), kwin_(std::move(kwin))
{
    connect(x11_.get(), &WindowFocus::activeWindowChanged, this, &WindowFocus::activeWindowChanged);
}

WaylandReturnFocus::~WaylandReturnFocus() = default;

bool WaylandReturnFocus::ownWindowHasKeyboard()
{
    // Qt reports a lost focus only a while later (it waits for the focus to come to another of its
    // windows), so a hidden window that still counts as focused holds no keyboard.
    const QWindow* window = QGuiApplication::focusWindow();
    return window && window->isVisible();
}

void WaylandReturnFocus::endEarlierReturn()
{
    // Whatever was asked before belongs to an earlier paste: the panel had the keyboard again since.
    if (ownWindowHasKeyboard())
        returnAskedAt_.reset();
}

bool WaylandReturnFocus::exists(WindowId window)
{
    if (window != returnWindow)
        return x11_->exists(window);
    endEarlierReturn(); // a paste asks while the panel still has the keyboard
    return true;
}

bool WaylandReturnFocus::hasFocus(WindowId window)
{
    if (window != returnWindow)
        return x11_->hasFocus(window);
    // The panel still holding the keyboard while the paste waits delays the return; it does not undo
    // the return asked, which is asked once per paste.
    if (ownWindowHasKeyboard()) {
        ownKeyboardSeenAt_ = now_();
        return false;
    }
    const std::optional<double> since = sinceReturnAsked();
    if (!since)
        return false;
    const double settled = ownKeyboardSeenAt_ ? std::min(*since, now_() - *ownKeyboardSeenAt_) : *since;
    return settled >= settleDelay;
}

std::optional<double> WaylandReturnFocus::sinceReturnAsked() const
{
    if (!returnAskedAt_)
        return std::nullopt;
    const double since = now_() - *returnAskedAt_;
    return since <= returnLifetime ? std::optional<double>(since) : std::nullopt;
}

void WaylandReturnFocus::activate(WindowId window, uint32_t timestamp)
{
    if (window != returnWindow) {
        x11_->activate(window, timestamp);
        return;
    }
    // Nothing to ask: the compositor returns the keyboard by itself when Tavrix's window goes.
    if (!sinceReturnAsked())
        returnAskedAt_ = now_();
}

WindowApplication WaylandReturnFocus::applicationOf(WindowId window)
{
    if (window != returnWindow)
        return x11_->applicationOf(window);
    const std::optional<KWinActiveWindow::Window> returned = kwin_ ? kwin_->lastOther() : std::nullopt;
    return returned ? returned->application() : WindowApplication{};
}

std::optional<WindowFocus::WindowId> WaylandReturnFocus::frontmostWindow()
{
    if (const std::optional<WindowId> x11 = x11_->frontmostWindow())
        return x11;
    endEarlierReturn();
    if (ownWindowHasKeyboard())
        return std::nullopt;
    return returnWindow;
}

bool WaylandReturnFocus::sameProgram(WindowId window, uint32_t other)
{
    return window == returnWindow || x11_->sameProgram(window, other);
}
