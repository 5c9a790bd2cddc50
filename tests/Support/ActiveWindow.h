#pragma once

class QWidget;

// Turns the event loop until the window manager names `window` as the active one, as pagers and task
// bars see it; answers whether it did. The window manager does so a moment after the window has the
// keyboard, so a window that answers isActiveWindow() may not be named yet.
bool waitUntilNamedActive(const QWidget& window, int milliseconds = 10000);
