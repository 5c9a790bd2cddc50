/*
 * Drives HotKeyCenter over a fake key layer instead of real key grabs. A test registers shortcuts,
 * has the fake press them, then reads the fake's list of grabs or a counter that the handler
 * raises. A press only queues its handler, so the tests that count runs turn the event loop with
 * processEvents between the press and the check.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "Capture/HotKeyCenter.h"
#include "Support/FakeHotKeys.h"
#include "Support/LogCapture.h"

namespace {

const Shortcut superShiftV = Shortcut::defaultShortcut();
const Shortcut superShiftB{11, Shortcut::command | Shortcut::shift};

struct Center {
    // The unique_ptr in center owns the fake, so this pointer is good only as long as center
    // lives. It must stay declared before center, whose initializer reads it.
    FakeHotKeys* keys = new FakeHotKeys;
    HotKeyCenter center{std::unique_ptr<HotKeys>(keys)};
};

} // namespace

TEST(HotKeyCenter, IdsCountFromOneUnderTheSignatureAndAreNeverReused)
{
    Center c;
    EXPECT_TRUE(c.center.registerShortcut(superShiftV, [] {}));
    EXPECT_TRUE(c.center.registerShortcut(superShiftB, [] {}));
    ASSERT_EQ(c.keys->grabs().size(), 2);
    EXPECT_EQ(c.keys->grabs()[0].id, (HotKeyID{0x54565258, 1}));
    EXPECT_EQ(c.keys->grabs()[1].id, (HotKeyID{0x54565258, 2}));

    c.center.unregisterAll();
    EXPECT_TRUE(c.keys->grabs().isEmpty());
    EXPECT_TRUE(c.center.registerShortcut(superShiftV, [] {}));
    // Ids 1 and 2 went to the grabs that were dropped, and unregisterAll does not wind the counter
    // back, so the next one is 3.
    EXPECT_EQ(c.keys->grabs()[0].id.id, 3u);
}

TEST(HotKeyCenter, AFailedRegistrationAnswersFalseLogsTheStatusAndUsesUpAnId)
{
    Center c;
    c.keys->holdElsewhere(superShiftV);
    LogCapture log("app.tavrix.ui");
    EXPECT_FALSE(c.center.registerShortcut(superShiftV, [] {}));
    EXPECT_EQ(log.lines(), QStringList{"could not register shortcut (status 10)"});
    // The failed attempt spent id 1, which is why the next successful grab carries 2.
    EXPECT_EQ(c.center.nextID(), 2u);
    EXPECT_FALSE(c.keys->press(superShiftV));

    EXPECT_TRUE(c.center.registerShortcut(superShiftB, [] {}));
    EXPECT_EQ(c.keys->grabs()[0].id.id, 2u);
}

TEST(HotKeyCenter, APressRunsItsHandlerOnceOnTheMainThreadAfterTheEvent)
{
    Center c;
    int runs = 0;
    bool onMainThread = false;
    ASSERT_TRUE(c.center.registerShortcut(superShiftV, [&] {
        ++runs;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }));
    ASSERT_TRUE(c.keys->press(superShiftV));
    // The handler must not run inside the press itself; it waits for the event loop.
    EXPECT_EQ(runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onMainThread);
}

TEST(HotKeyCenter, AfterUnregisterAllAPressRunsNothing)
{
    Center c;
    int runs = 0;
    ASSERT_TRUE(c.center.registerShortcut(superShiftV, [&] { ++runs; }));
    // A press already on its way when the key is unregistered runs nothing either.
    ASSERT_TRUE(c.keys->press(superShiftV));
    c.center.unregisterAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(c.keys->press(superShiftV));
}
