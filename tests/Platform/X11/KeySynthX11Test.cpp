#include <gtest/gtest.h>

#include "App/PlatformServices.h"
#include "Platform/KeySynth.h"
#include "Platform/WindowFocus.h"
#include "Support/CpuLoad.h"
#include "Support/OtherXClient.h"
#include "Support/X11TestWindow.h"
#include "Support/Xclip.h"

#include <QProcess>
#include <algorithm>
#include <iostream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished();
}

// Types the paste key from a thread at the lowest priority, beside busy processes at the normal one: it
// waits its turn for a processor after each answer of the server, as on a loaded desktop.
bool typeFromAStarvedThread(KeySynth& keys, PasteKey key)
{
    bool sent = false;
    std::thread([&] {
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
        sent = keys.sendPaste(key);
    }).join();
    return sent;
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

// Fixed: each key event of the chord was sent only once the server had answered the one before, so V
// stayed down for a round trip; on a busy machine that outlasted the server's auto-repeat delay, the
// window got V again and pasted two or three times, the later pastes the earlier clipboard. Here the
// server repeats a held key after 1 ms: a key pressed and released in separate writes is repeated.
TEST(KeySynthX11, ThePasteKeyIsPressedOnceOnABusyMachine)
{
    auto keys = PlatformServices::keySynth();
    auto focus = PlatformServices::windowFocus();
    X11TestWindow window({"keys", "Keys", {}, {}, "Key presses", std::nullopt});
    window.activate();
    ASSERT_TRUE(waitUntil([&] { return focus->hasFocus(window.id()); }, 30000));
    ASSERT_EQ(QProcess::execute("xset", {"r", "rate", "1", "100"}), 0);
    QProcess settings;
    settings.start("xset", {"q"});
    ASSERT_TRUE(settings.waitForFinished());
    ASSERT_TRUE(settings.readAllStandardOutput().simplified().contains("auto repeat delay: 1 repeat rate: 100"));
    CpuLoad load(8);
    constexpr int pastes = 40;
    int repeated = 0;
    for (int paste = 0; paste < pastes; ++paste) {
        const PasteKey key = paste % 2 ? PasteKey::controlShiftV : PasteKey::controlV;
        window.keysPressed();
        ASSERT_TRUE(typeFromAStarvedThread(*keys, key));
        const std::vector<uint8_t> pressed = window.keysPressed();
        // Ctrl (and Shift) once each, and V once: every key pressed is a different one.
        std::vector<uint8_t> distinct = pressed;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(pressed.size(), key == PasteKey::controlV ? 2u : 3u) << "paste " << paste;
        EXPECT_EQ(distinct.size(), pressed.size()) << "paste " << paste;
        repeated += pressed.size() != distinct.size();
    }
    std::cout << repeated << " of " << pastes << " pastes had a key repeated, " << load.processes()
              << " busy processes, /proc/loadavg " << CpuLoad::loadAverage().toStdString() << std::endl;
    QProcess::execute("xset", {"r", "rate", "660", "25"}); // Xvfb's own delay and rate again
}

TEST(WindowFocusX11, WindowsThatDoNotExist)
{
    auto focus = PlatformServices::windowFocus();
    EXPECT_FALSE(focus->exists(0));
    EXPECT_FALSE(focus->hasFocus(0));
    EXPECT_FALSE(focus->exists(0x7ffffff0)); // an id no client was given
}
