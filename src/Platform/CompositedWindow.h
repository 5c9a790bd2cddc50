#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

// What a translucent window that paints its own shadows tells the compositing manager. Window ids are X
// window ids; every call does nothing off X11.
namespace CompositedWindow {

// The window casts its own shadow: compositing managers that draw shadows around windows draw none
// around it (_COMPTON_SHADOW = 0, honoured by the common X11 compositors), on the window and on the
// window manager's frame around it. Before the map and again after it, when the frame exists.
void declareOwnShadow(uint32_t window);
// Asks the compositing manager to blur what lies behind `area` (window coordinates), as one offering
// blur behind windows does for _KDE_NET_WM_BLUR_BEHIND_REGION; an empty area withdraws the request.
void setBlurBehind(uint32_t window, const std::vector<QRect>& area);

} // namespace CompositedWindow
