#include <gtest/gtest.h>

#include "App/PlatformServices.h"
#include "Platform/KeySynth.h"
#include "Platform/WindowFocus.h"
#include "Support/OtherXClient.h"

#include <QProcess>

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished();
}

} // namespace

// Held keys as the X server reports them: modifiers count, the two lock keys do not. A lock key turns
// its lock on when pressed, so it is pressed once more: a lock left on makes every later test of the
// process type capitals.
TEST(KeySynthX11, HeldModifiersButNotLockKeys)
{
    auto keys = PlatformServices::keySynth();
    OtherXClient server;
    ASSERT_TRUE(server.isConnected());
    EXPECT_FALSE(keys->modifiersHeld());
    const struct {
        const char* key;
        bool counts;
        bool locks;
    } cases[] = {{"shift", true, false}, {"ctrl", true, false}, {"alt", true, false}, {"super", true, false},
        {"Caps_Lock", false, true}, {"Num_Lock", false, true}};
    for (const auto& c : cases) {
        xdotool({"keydown", c.key});
        EXPECT_EQ(keys->modifiersHeld(), c.counts) << c.key;
        xdotool({"keyup", c.key});
        EXPECT_FALSE(keys->modifiersHeld()) << c.key;
        if (c.locks)
            xdotool({"key", c.key});
        EXPECT_EQ(server.modifierState(), 0) << c.key;
    }
}

TEST(KeySynthX11, TypingThePasteKeyLeavesNoKeyHeld)
{
    auto keys = PlatformServices::keySynth();
    for (const PasteKey key : {PasteKey::controlV, PasteKey::controlShiftV}) {
        EXPECT_TRUE(keys->sendPaste(key)) << int(key);
        EXPECT_FALSE(keys->modifiersHeld()) << int(key);
    }
    EXPECT_FALSE(keys->sendPaste(PasteKey::none));
}

TEST(WindowFocusX11, WindowsThatDoNotExist)
{
    auto focus = PlatformServices::windowFocus();
    EXPECT_FALSE(focus->exists(0));
    EXPECT_FALSE(focus->hasFocus(0));
    EXPECT_FALSE(focus->exists(0x7ffffff0)); // an id no client was given
}
