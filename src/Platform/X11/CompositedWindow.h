#pragma once

#include <QByteArray>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

// What a translucent window that paints its own shadows tells the compositing manager. Window ids are X
// window ids; every call does nothing off X11.
namespace CompositedWindow {

// The window casts its own shadow: compositing managers that draw shadows around windows draw none
// around it (_COMPTON_SHADOW = 0, honoured by the common X11 compositors), on the window and on the
// window manager's frame around it. Before the map and again after it, when the frame exists.
void declareOwnShadow(uint32_t window);
// Before each map while a compositing manager runs: at the window's first exposure after it, before
// anything is painted, its frame is declared opaque as a whole (_NET_WM_WINDOW_OPACITY, its own alpha
// still decides) once the manager watches it. A manager that judged the frame before the map, and
// shadowed it as an opaque window (xcompmgr -c), then drops that judgement.
void settleBeforeFirstPaint(uint32_t window);
// Gives the window manager's frame around `window` the bounding shape `shape` (window coordinates) at
// once. The window manager copies the window's own shape to its frame only once it hears of it; until
// then, where the frame's shape reaches beyond the window's, the frame's own background (black) shows.
// Does nothing when the window has no frame.
void shapeFrame(uint32_t window, const QRegion& shape);
// Whether window sizes are reported by configuredSize() here: false off X11, where a window has the
// size it asked for at once.
bool reportsConfiguredSizes();
// The size the X server has given `window`, when `message` (a native event of `eventType`) reports one.
std::optional<QSize> configuredSize(const QByteArray& eventType, void* message, uint32_t window);
// Asks the compositing manager to blur what lies behind `area` (window coordinates), as one offering
// blur behind windows does for _KDE_NET_WM_BLUR_BEHIND_REGION; an empty area withdraws the request.
void setBlurBehind(uint32_t window, const std::vector<QRect>& area);

} // namespace CompositedWindow
