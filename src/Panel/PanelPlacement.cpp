/*
 * Computes window frames from plain rectangles and picks a screen index, without keeping state or
 * touching a real window. A window frame is the card area plus the margin on each side, so the
 * arithmetic adds or subtracts the margin to pass between the two. Positions are worked out in
 * double and rounded when the integer frame is built.
 */
#include "Panel/PanelPlacement.h"

#include "Panel/PanelMetrics.h"

#include <algorithm>
#include <cmath>

namespace PanelPlacement {

namespace {

constexpr double margin = PanelMetrics::windowMargin;
// The window's left edge that centres the 580-wide list card: half the card and the margin.
constexpr double centringOffset = PanelMetrics::listCardWidth / 2 + margin;

int windowWidth(bool previewOpen)
{
    return int(previewOpen ? PanelMetrics::openWindowWidth : PanelMetrics::closedWindowWidth);
}

double centreX(const QRect& r)
{
    return r.x() + r.width() / 2.0;
}

double bottom(const QRect& r)
{
    return double(r.y()) + r.height(); // QRect::bottom() is one less
}

} // namespace

QRect positionFrame(const QRect& visible, bool previewOpen, double height)
{
    // The window's width plays no part here, so an open preview extends to the right and the list
    // card stays centred. In a visible frame 1920 wide at x 0 this is 960 − 290 = 670, less the
    // margin.
    const double left = std::round(centreX(visible) - centringOffset);
    const double top = std::round(std::min(visible.y() + 0.16 * visible.height() - margin,
        bottom(visible) - 20 - height));
    return QRect(int(left), int(top), windowWidth(previewOpen), int(std::round(height)));
}

QRect placedFrame(const QRect& visible, bool previewOpen, double height, int top)
{
    const int width = windowWidth(previewOpen);
    double left = centreX(visible) - centringOffset;
    // How far the card area's right edge passes its limit. The shift below has a floor, so in a
    // frame too narrow for both insets the left one is kept.
    const double over = left + width - margin - (double(visible.x()) + visible.width() - cardInset);
    if (over > 0)
        left = std::max(left - over, visible.x() + cardInset - margin);
    const double newTop = std::min(double(top), bottom(visible) + margin - cardInset - height);
    return QRect(int(std::round(left)), int(std::round(newTop)), width, int(std::round(height)));
}

RoomFrames roomFrames(const QRect& window, const QRect& visible)
{
    const QRectF a = QRectF(window).adjusted(margin, margin, -margin, -margin);
    const QRectF b = QRectF(visible).adjusted(roomInset, roomInset, -roomInset, -roomInset);
    // The union also covers a card area reaching past the usable one on the left or top;
    // canvasInset is then 0 on that side, never negative.
    const QRectF c = a.united(b);
    RoomFrames out;
    out.expandedScreen = QRectF(b.left() - a.left(), b.top() - a.top(), b.width(), b.height());
    out.canvasInset = QSizeF(a.left() - c.left(), a.top() - c.top());
    out.window = c.adjusted(-margin, -margin, margin, margin).toRect();
    return out;
}

bool isBuiltin(const Screen& screen)
{
    for (const char* prefix : {"eDP", "LVDS", "DSI"}) {
        if (screen.name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

std::optional<int> builtinScreen(const std::vector<Screen>& screens)
{
    for (size_t i = 0; i < screens.size(); ++i) {
        if (isBuiltin(screens[i]))
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> externalScreen(const std::vector<Screen>& screens)
{
    const auto builtin = builtinScreen(screens);
    for (size_t i = 0; i < screens.size(); ++i) {
        // Only the first built-in screen is skipped: with eDP-1 and DSI-1 the result is 1.
        if (!builtin || int(i) != *builtin)
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> chooseScreen(const std::vector<Screen>& screens, QPoint pointer, std::optional<int> primary,
    bool preferExternal, bool preferBuiltin)
{
    // A preference no screen meets falls through to the next rule. With both set, the external
    // screen wins.
    if (preferExternal) {
        if (auto external = externalScreen(screens))
            return external;
    }
    if (preferBuiltin) {
        if (auto builtin = builtinScreen(screens))
            return builtin;
    }
    for (size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].geometry.contains(pointer))
            return int(i);
    }
    // An index outside the list is passed over, and the first screen is used instead.
    if (primary && *primary >= 0 && size_t(*primary) < screens.size())
        return primary;
    return screens.empty() ? std::nullopt : std::optional<int>(0);
}

} // namespace PanelPlacement
