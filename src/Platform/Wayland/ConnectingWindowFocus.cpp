/*
 * Hands each question about windows to one of two sources, normally the one listsWindows_ picks at
 * that moment. frontmostWindow() notes the id it returns and the source that gave it; later calls
 * about that id go through namer() to the same source, even if the pick has changed since.
 */
#include "Platform/Wayland/ConnectingWindowFocus.h"

ConnectingWindowFocus::ConnectingWindowFocus(std::unique_ptr<WindowFocus> listed, std::unique_ptr<WindowFocus> fallback,
    std::function<bool()> listsWindows)
    : listed_(std::move(listed)), fallback_(std::move(fallback)), listsWindows_(std::move(listsWindows))
{
    // Both sources are passed on at all times, so a signal may come from the one not in use;
    // frontmostWindow() gives the current answer.
    for (WindowFocus* focus : {listed_.get(), fallback_.get()})
        connect(focus, &WindowFocus::activeWindowChanged, this, &WindowFocus::activeWindowChanged);
}

WindowFocus& ConnectingWindowFocus::current()
{
    return listsWindows_() ? *listed_ : *fallback_;
}

WindowFocus& ConnectingWindowFocus::namer(WindowId window)
{
    // The two number their windows apart: an id means what the one that gave it means.
    if (namedBy_ && lastNamed_ == window)
        return *namedBy_;
    return current();
}

bool ConnectingWindowFocus::exists(WindowId window) { return namer(window).exists(window); }

bool ConnectingWindowFocus::hasFocus(WindowId window) { return namer(window).hasFocus(window); }

void ConnectingWindowFocus::activate(WindowId window, uint32_t timestamp) { namer(window).activate(window, timestamp); }

std::optional<WindowFocus::WindowId> ConnectingWindowFocus::frontmostWindow()
{
    WindowFocus& focus = current();
    lastNamed_ = focus.frontmostWindow();
    namedBy_ = &focus;
    return lastNamed_;
}

WindowApplication ConnectingWindowFocus::applicationOf(WindowId window) { return namer(window).applicationOf(window); }

bool ConnectingWindowFocus::sameProgram(WindowId window, uint32_t other) { return namer(window).sameProgram(window, other); }
