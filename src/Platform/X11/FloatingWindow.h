#pragma once

#include <cstdint>

// What the panel window needs of the window manager beyond Qt's window flags: to be on every desktop and
// left out of task bars and pagers.
// Window ids are X window ids; every call does nothing (or answers false) off X11.
namespace FloatingWindow {

// Before the window is mapped: the states written into its _NET_WM_STATE (kept beside the states Qt
// writes when it maps the window) and its desktop set to all desktops.
void prepareBeforeMap(uint32_t window);
// After it is mapped: the same states asked of the window manager, which drops them at each unmap.
void requestAfterMap(uint32_t window);

} // namespace FloatingWindow
