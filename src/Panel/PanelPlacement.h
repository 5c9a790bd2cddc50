#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

// Where the panel window goes on a screen, in Qt's screen coordinates (origin top-left, y downward).
// `visible` is a screen's available geometry (less panels and docks); `height` is the window height (the
// card height plus the two margins).
namespace PanelPlacement {

inline constexpr double cardInset = 12;  // room kept between the card area and the visible frame's edges
inline constexpr double roomInset = 24;  // room kept around the enlarged canvas of the expanded card

// The frame at a summon: the list card centred horizontally, the card area's top 16 % of the visible
// height below the visible top, the window's bottom never lower than 20 above the visible bottom.
QRect positionFrame(const QRect& visible, bool previewOpen, double height);

// The frame after a layout change: the top edge kept, centred again, moved left so that the card area's
// right edge stays 12 inside the visible frame (but not past its left edge), and the window's bottom at
// most 20 below the visible bottom.
QRect placedFrame(const QRect& visible, bool previewOpen, double height, int top);

// The enlarged window for the expanded card: the card area united with the visible frame less 24, plus
// the margins. `expandedScreen` is that usable area relative to the card area's top-left corner;
// `canvasInset` how far the enlarged canvas reaches left of and above the card area.
struct RoomFrames {
    QRectF expandedScreen;
    QSizeF canvasInset;
    QRect window;
};
RoomFrames roomFrames(const QRect& window, const QRect& visible);

// One screen as the placement sees it.
struct Screen {
    QString name; // the output's name, e.g. "eDP-1", "HDMI-1"
    QRect geometry;
    QRect available;
};

// A laptop's own panel: an output named eDP, LVDS or DSI.
bool isBuiltin(const Screen& screen);
// The first built-in screen.
std::optional<int> builtinScreen(const std::vector<Screen>& screens);
// The first screen that is not the built-in one, or the first screen when none is built in; none when the
// built-in screen is the only one.
std::optional<int> externalScreen(const std::vector<Screen>& screens);

// The panel's screen: the external one under --external-display, the built-in one under
// --builtin-display, else the screen under the pointer, else the primary screen.
std::optional<int> chooseScreen(const std::vector<Screen>& screens, QPoint pointer, std::optional<int> primary,
    bool preferExternal, bool preferBuiltin);

} // namespace PanelPlacement
