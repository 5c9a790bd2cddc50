#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

#include "App/PlatformServices.h"
#include "Capture/HotKeyCenter.h"
#include "Support/LogCapture.h"
#include "Support/OtherXClient.h"

namespace {

const Shortcut superShiftV = Shortcut::defaultShortcut();
// A second combination whose press, once handled, shows that every earlier key event was handled too.
const Shortcut superShiftB{11, Shortcut::command | Shortcut::shift};
constexpr std::uint8_t xKeycodeV = 47 + 8;

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

// Waits (bounded) until the count reaches at least `target`, processing events meanwhile.
bool waitFor(const int& count, int target)
{
    for (int i = 0; i < 200 && count < target; ++i)
        QTest::qWait(25);
    return count >= target;
}

class HotKeyCenterX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(center.registerShortcut(superShiftB, [this] { ++sentinel; }));
    }

    // Presses the sentinel combination and waits for its handler: all key events before it are handled.
    void settle()
    {
        const int target = sentinel + 1;
        xdotool({"key", "super+shift+b"});
        ASSERT_TRUE(waitFor(sentinel, target));
    }

    HotKeyCenter center{PlatformServices::hotKeys()};
    int sentinel = 0;
};

} // namespace

TEST_F(HotKeyCenterX11, SuperShiftVPressedByAnotherProcessRunsItsHandlerOnTheMainThread)
{
    int runs = 0;
    bool onMainThread = false;
    ASSERT_TRUE(center.registerShortcut(superShiftV, [&] {
        ++runs;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }));
    xdotool({"key", "super+shift+v"});
    ASSERT_TRUE(waitFor(runs, 1));
    EXPECT_TRUE(onMainThread);
    settle();
    EXPECT_EQ(runs, 1);
}

TEST_F(HotKeyCenterX11, TheLocksDoNotDisableTheShortcut)
{
    int runs = 0;
    ASSERT_TRUE(center.registerShortcut(superShiftV, [&] { ++runs; }));
    for (const char* lock : {"Num_Lock", "Caps_Lock", "Num_Lock"}) {
        xdotool({"key", lock});
        const int target = runs + 1;
        xdotool({"key", "super+shift+v"});
        EXPECT_TRUE(waitFor(runs, target)) << "after " << lock;
    }
    xdotool({"key", "Caps_Lock"});
    EXPECT_EQ(OtherXClient().modifierState(), 0); // no lock stays on for the tests after this one
}

TEST_F(HotKeyCenterX11, AHeldKeyRunsItsHandlerOnce)
{
    int runs = 0;
    ASSERT_TRUE(center.registerShortcut(superShiftV, [&] { ++runs; }));
    xdotool({"keydown", "super+shift+v"});
    // Held long enough for the server's auto-repeat, then pressed again while still down.
    QTest::qWait(1200);
    xdotool({"keydown", "v"});
    xdotool({"keyup", "super+shift+v"});
    settle();
    EXPECT_EQ(runs, 1);

    xdotool({"key", "super+shift+v"});
    settle();
    EXPECT_EQ(runs, 2);
}

TEST_F(HotKeyCenterX11, AKeyGrabbedByAnotherClientCannotBeRegistered)
{
    OtherXClient other;
    ASSERT_TRUE(other.isConnected());
    ASSERT_TRUE(other.grabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask));

    LogCapture log("app.tavrix.ui");
    int runs = 0;
    const std::uint32_t id = center.nextID();
    EXPECT_FALSE(center.registerShortcut(superShiftV, [&] { ++runs; }));
    EXPECT_EQ(log.lines(), QStringList{"could not register shortcut (status 10)"});
    EXPECT_EQ(center.nextID(), id + 1);

    // The failed attempt left none of its lock variants behind: the other client can take them all.
    EXPECT_TRUE(other.grabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask | 0x2));
    other.ungrabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask | 0x2);

    other.ungrabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask);
    EXPECT_TRUE(center.registerShortcut(superShiftV, [&] { ++runs; }));
    xdotool({"key", "super+shift+v"});
    EXPECT_TRUE(waitFor(runs, 1));
}

TEST_F(HotKeyCenterX11, AfterUnregisterAllNothingRunsAndTheKeyIsFreeForOthers)
{
    int runs = 0;
    ASSERT_TRUE(center.registerShortcut(superShiftV, [&] { ++runs; }));
    center.unregisterAll();
    OtherXClient other;
    EXPECT_TRUE(other.grabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask));
    other.ungrabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask);

    ASSERT_TRUE(center.registerShortcut(superShiftB, [this] { ++sentinel; }));
    xdotool({"key", "super+shift+v"});
    settle();
    EXPECT_EQ(runs, 0);
}

TEST(HotKeysX11, KeysAreGrabbedByPositionWithTheirModifiers)
{
    // F13 has no usual keysym on the default layout; its position still maps.
    EXPECT_TRUE(PlatformServices::hotKeys()->grab({HotKeyCenter::signature, 1}, 105, ModifierKey::Alt, nullptr));
    int status = 0;
    EXPECT_FALSE(PlatformServices::hotKeys()->grab({HotKeyCenter::signature, 2}, 52, ModifierKey::Alt, &status));
    EXPECT_EQ(status, -1);
}
