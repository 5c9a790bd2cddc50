/*
 * Checks the panel's geometry as plain arithmetic on rectangles, with no window or display. One
 * function gives the first position on a screen, another fits a frame whose top is already known,
 * a third derives the larger canvas around a window, and the last picks the screen by its index in
 * the list. The tables include screens with shifted and negative origins, because a result that
 * forgot to add the origin would still pass on a screen at 0, 0.
 */
#include <gtest/gtest.h>

#include "Panel/PanelPlacement.h"
#include "Support/QtPrinters.h"

using namespace PanelPlacement;

TEST(PanelPlacementTest, PositionFrame)
{
    // The closed width of 644 is centred even when the preview is open: (1440 − 644) / 2 = 398 in
    // both laptop rows. The tops fit 16% of the visible height less 32: 0.16 × 875 − 32 = 108,
    // plus the origin's 25 is 133. On the short screen that would be 32, but the bottom limit
    // wins: 400 − 20 − 520 = −140.
    const struct {
        const char* label;
        QRect visible;
        bool open;
        double height;
        QRect expected;
    } table[] = {
        {"a laptop screen below a top bar", {0, 25, 1440, 875}, false, 320, {398, 133, 644, 320}},
        {"a short screen keeps the bottom 20 above the visible bottom", {0, 0, 1024, 400}, false, 520,
            {190, -140, 644, 520}},
        {"preview open is wider, placed the same", {0, 25, 1440, 875}, true, 520, {398, 133, 1080, 520}},
        {"a second screen right of the first", {1920, 0, 1280, 1024}, false, 320, {2238, 132, 644, 320}},
        {"a screen above and left of the origin", {-1600, -900, 1600, 900}, false, 400, {-1122, -788, 644, 400}},
        {"an odd width rounds half away from zero", {0, 0, 1001, 1000}, false, 300, {179, 128, 644, 300}},
    };
    for (const auto& row : table)
        EXPECT_EQ(positionFrame(row.visible, row.open, row.height), row.expected) << row.label;
}

TEST(PanelPlacementTest, PlacedFrame)
{
    // Here x starts centred as above, then moves left until the frame ends at most 20 past the
    // visible right edge: 1440 + 20 − 1080 = 380. The floor is 20 left of the visible left edge
    // and wins over that limit: on the 1000 wide screen, −60 becomes −20. The given top is kept
    // unless the bottom would pass its own limit: 600 + 20 − 520 = 100.
    const struct {
        const char* label;
        QRect visible;
        bool open;
        double height;
        int top;
        QRect expected;
    } table[] = {
        {"the left edge stops at its floor", {0, 0, 1000, 800}, true, 520, 100, {-20, 100, 1080, 520}},
        {"room enough: centred, top kept", {0, 25, 1440, 875}, false, 320, 133, {398, 133, 644, 320}},
        {"open on a laptop screen: 18 to the left", {0, 25, 1440, 875}, true, 520, 133, {380, 133, 1080, 520}},
        {"closed on a narrow screen needs no move", {0, 0, 700, 800}, false, 320, 50, {28, 50, 644, 320}},
        {"moved left so the cards end 12 inside", {0, 0, 1200, 800}, true, 520, 0, {140, 0, 1080, 520}},
        {"too low: the bottom at most 20 below the visible bottom", {0, 0, 1440, 600}, false, 520, 300,
            {398, 100, 644, 520}},
        {"a screen with a negative origin", {-1200, -100, 1200, 900}, true, 520, 0, {-1060, 0, 1080, 520}},
    };
    for (const auto& row : table)
        EXPECT_EQ(placedFrame(row.visible, row.open, row.height, row.top), row.expected) << row.label;
}

TEST(PanelPlacementTest, RoomFrames)
{
    // The enlarged window is the visible frame grown by 8 on each side, and the inset is the old
    // window's offset inside it: 398 − (−8) = 406 and 133 − 17 = 116. In the last row the old
    // window ends at 900 + 1080 = 1980, past 1448, so the width becomes 1980 + 8 = 1988.
    const struct {
        const char* label;
        QRect window, visible;
        QRectF expandedScreen;
        QSizeF inset;
        QRect enlarged;
    } table[] = {
        {"a laptop screen", {398, 133, 644, 320}, {0, 25, 1440, 875}, {-406, -116, 1392, 827}, {406, 116},
            {-8, 17, 1456, 891}},
        {"a second screen with its own origin", {2238, 132, 644, 320}, {1920, 0, 1280, 1024},
            {-326, -140, 1232, 976}, {326, 140}, {1912, -8, 1296, 1040}},
        {"a card area beyond the visible frame widens the canvas to the right only", {900, 100, 1080, 520},
            {0, 0, 1440, 900}, {-908, -108, 1392, 852}, {908, 108}, {-8, -8, 1988, 916}},
    };
    for (const auto& row : table) {
        const RoomFrames room = roomFrames(row.window, row.visible);
        EXPECT_EQ(room.expandedScreen, row.expandedScreen) << row.label;
        EXPECT_EQ(room.canvasInset, row.inset) << row.label;
        EXPECT_EQ(room.window, row.enlarged) << row.label;
    }
}

TEST(PanelPlacementTest, ScreenChoice)
{
    const Screen laptop{"eDP-1", {0, 0, 1440, 900}, {0, 25, 1440, 875}};
    const Screen monitor{"HDMI-1", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}};
    const Screen other{"DP-2", {3360, 0, 1920, 1080}, {3360, 0, 1920, 1080}};
    const QPoint onMonitor(2000, 500), onLaptop(100, 100), nowhere(-50, -50);
    // The order of choice is external if asked, built-in if asked, the screen under the pointer,
    // the primary, then the first in the list. A wish that no screen meets falls through to the
    // next step, and an empty list gives no index.
    const struct {
        const char* label;
        std::vector<Screen> screens;
        QPoint pointer;
        std::optional<int> primary;
        bool external, builtin;
        std::optional<int> expected;
    } table[] = {
        {"the screen under the pointer", {laptop, monitor}, onMonitor, 0, false, false, 1},
        {"no screen under the pointer: the primary", {laptop, monitor}, nowhere, 1, false, false, 1},
        {"no primary either: the first", {laptop, monitor}, nowhere, std::nullopt, false, false, 0},
        {"external wins over the pointer", {laptop, monitor}, onLaptop, 0, true, false, 1},
        {"external wins over built-in when both are asked", {laptop, monitor}, onLaptop, 0, true, true, 1},
        {"external with only the built-in screen: built-in when asked", {laptop}, onMonitor, 0, true, true, 0},
        {"external with only the built-in screen: else the pointer", {laptop}, onLaptop, 0, true, false, 0},
        {"built-in when asked", {monitor, laptop}, onMonitor, 0, false, true, 1},
        {"built-in asked without one: the pointer", {monitor, other}, {3400, 10}, 0, false, true, 1},
        {"no screen built in: the first is external", {other, monitor}, onMonitor, 1, true, false, 0},
        {"the first screen that is not built in", {laptop, other, monitor}, onLaptop, 0, true, false, 1},
        {"no screens", {}, onLaptop, std::nullopt, true, true, std::nullopt},
    };
    for (const auto& row : table)
        EXPECT_EQ(chooseScreen(row.screens, row.pointer, row.primary, row.external, row.builtin), row.expected)
            << row.label;
    // The rectangles are empty because the connector name alone decides. DP-1 below must stay
    // external although eDP-1 contains the same letters.
    for (const char* name : {"eDP-1", "LVDS1", "DSI-1"})
        EXPECT_TRUE(isBuiltin(Screen{name, {}, {}})) << name;
    for (const char* name : {"HDMI-1", "DP-1", "VGA-1", "Virtual-1", "screen"})
        EXPECT_FALSE(isBuiltin(Screen{name, {}, {}})) << name;
}
