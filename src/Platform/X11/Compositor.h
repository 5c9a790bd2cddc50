#pragma once

#include <cstdint>

// Whether a compositing manager runs on the display: only then do translucent window margins show
// what lies behind them. Without one they paint black, so windows with rounded cards mask themselves
// to their shapes. Asked of the X server each time (a compositor can start or stop at any moment);
// false on any platform but X11.
namespace Compositor {

bool isRunning();
// The window through which the running compositing manager owns the screen's compositing selection, or
// 0 when none runs.
uint32_t managerWindow();
// Whether the running compositing manager blurs what lies behind a window that asks for it: it then
// announces _KDE_NET_WM_BLUR_BEHIND_REGION on the root window. Asked of the X server each time.
bool offersBlurBehind();

} // namespace Compositor
