#include <gtest/gtest.h>

#include "App/PlatformServices.h"
#include "Platform/KeySynth.h"
#include "Platform/WindowFocus.h"

#include <QProcess>

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished();
}

} // namespace

// Held keys as the X server reports them: modifiers count, the two lock keys do not.
TEST(KeySynthX11, HeldModifiersButNotLockKeys)
{
    auto keys = PlatformServices::keySynth();
    EXPECT_FALSE(keys->modifiersHeld());
    const struct {
        const char* key;
        bool counts;
    } cases[] = {{"shift", true}, {"ctrl", true}, {"alt", true}, {"super", true}, {"Caps_Lock", false},
        {"Num_Lock", false}};
    for (const auto& c : cases) {
        xdotool({"keydown", c.key});
        EXPECT_EQ(keys->modifiersHeld(), c.counts) << c.key;
        xdotool({"keyup", c.key});
        EXPECT_FALSE(keys->modifiersHeld()) << c.key;
    }
}

TEST(KeySynthX11, TypingCtrlVLeavesNoKeyHeld)
{
    auto keys = PlatformServices::keySynth();
    EXPECT_TRUE(keys->sendPaste());
    EXPECT_FALSE(keys->modifiersHeld());
}

TEST(WindowFocusX11, WindowsThatDoNotExist)
{
    auto focus = PlatformServices::windowFocus();
    EXPECT_FALSE(focus->exists(0));
    EXPECT_FALSE(focus->hasFocus(0));
    EXPECT_FALSE(focus->exists(0x7ffffff0)); // an id no client was given
}
