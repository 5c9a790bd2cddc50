#include <gtest/gtest.h>

#include "Platform/Accessibility.h"
#include "Platform/Wayland/WaylandKeySynth.h"

// How a paste is typed on each kind of Wayland desktop, and what the session then allows: the virtual
// keyboard where the compositor offers one, else KWin's fake input where KWin granted it, else no typing
// at all and the item is copied only (GNOME; KWin for a program not started as installed).
TEST(WaylandKeySynth, TypesThroughWhatTheCompositorGrants)
{
    using Kind = WaylandKeySynth::Kind;
    using Access = Accessibility::Access;
    const struct {
        const char* label;
        bool virtualKeyboard;
        bool kdeFakeInput;
        std::optional<Kind> kind;
        Access access;
    } cases[] = {
        {"wlroots", true, false, Kind::virtualKeyboard, Access::waylandKeyboard},
        {"both offered", true, true, Kind::virtualKeyboard, Access::waylandKeyboard},
        {"KWin, granted", false, true, Kind::kdeFakeInput, Access::waylandKeyboard},
        {"GNOME, or KWin not granting", false, false, std::nullopt, Access::wayland},
    };
    for (const auto& c : cases) {
        WaylandSession::Offers offers;
        offers.wlrDataControl = true;
        offers.virtualKeyboard = c.virtualKeyboard;
        offers.kdeFakeInput = c.kdeFakeInput;
        EXPECT_EQ(WaylandKeySynth::kindFor(offers, true), c.kind) << c.label;
        EXPECT_EQ(Accessibility::waylandAccess(offers), c.access) << c.label;
        EXPECT_EQ(Accessibility::canType(Accessibility::waylandAccess(offers)), c.kind.has_value()) << c.label;
    }
    // Without its keymap the virtual keyboard cannot type (a key before a keymap is a protocol error).
    WaylandSession::Offers wlroots;
    wlroots.virtualKeyboard = true;
    EXPECT_EQ(WaylandKeySynth::kindFor(wlroots, false), std::nullopt);
    EXPECT_FALSE(WaylandKeySynth::create(nullptr));
}
