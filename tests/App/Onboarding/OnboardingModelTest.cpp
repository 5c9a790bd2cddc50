/*
 * Checks the onboarding model without a window: which screen it is on, which way it moves, and
 * what it tells its listeners. Tests first set the fixture's fake accessibility state and login
 * item, then call makeModel, so the model starts from that state. From there they drive it
 * directly, post through the shared NotificationHub, or change the fake and wait for the model's
 * poll to see it. Results are read from getters, signal counts, the onFinish callback and the
 * calls the fake login item recorded.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Support/OnboardingFixture.h"
#include "Util/NotificationHub.h"

namespace {

using Step = OnboardingStep;
using OnboardingModelTest = OnboardingFixture;

} // namespace

TEST_F(OnboardingModelTest, ANewModelStartsOnWelcomeGoingForwardWithNothingPressed)
{
    // Wayland access counts as not granted while a login entry is present, so the two getters
    // below must give opposite answers and a shared default cannot satisfy both.
    accessibility->value = Accessibility::Access::wayland;
    loginItem->entryPresent = true;
    auto model = makeModel();
    EXPECT_EQ(model->step(), Step::welcome);
    EXPECT_TRUE(model->goingForward());
    EXPECT_FALSE(model->shortcutWasPressed());
    EXPECT_FALSE(model->loginItemNeedsApproval());
    EXPECT_FALSE(model->accessibilityGranted());
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_TRUE(loginItem->calls.isEmpty()); // reading the state changes nothing
    EXPECT_TRUE(model->isPolling());
}

TEST_F(OnboardingModelTest, CommandLineStepChoosesTheFirstScreen)
{
    // Steps count from 0, so "4" is the last screen. "+2" is read as the number 2, and "5", one
    // past the end, falls back to welcome.
    EXPECT_EQ(makeModel({"tavrix", "--onboarding-step", "4"})->step(), Step::ready);
    EXPECT_EQ(makeModel({"tavrix", "--onboarding-step", "+2"})->step(), Step::preview);
    EXPECT_EQ(makeModel({"tavrix", "--onboarding-step", "5"})->step(), Step::welcome);
}

TEST_F(OnboardingModelTest, AdvanceAndBackFollowTheScreenTableWithTheirDirection)
{
    // The two ends differ: back on welcome stays put and keeps the direction, while advance on
    // ready stays put but calls onFinish.
    const struct {
        Step from;
        Step afterAdvance;
        Step afterBack;
        bool backMoves;
    } cases[] = {
        {Step::welcome, Step::summon, Step::welcome, false},
        {Step::summon, Step::preview, Step::welcome, true},
        {Step::preview, Step::privacy, Step::summon, true},
        {Step::privacy, Step::ready, Step::preview, true},
        {Step::ready, Step::ready, Step::privacy, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.from));
        const QStringList arguments{"tavrix", "--onboarding-step", QString::number(int(c.from))};
        auto model = makeModel(arguments);
        int finished = 0;
        model->onFinish = [&] { ++finished; };

        model->advance();
        EXPECT_EQ(model->step(), c.afterAdvance);
        EXPECT_TRUE(model->goingForward());
        EXPECT_EQ(finished, c.from == Step::ready ? 1 : 0);

        // Advance has already moved the first model, so back gets its own. A model starts out
        // going forward, so the direction signal comes once where back really moves and not at all
        // on welcome.
        auto fresh = makeModel(arguments);
        QSignalSpy direction(fresh.get(), &OnboardingModel::goingForwardChanged);
        fresh->back();
        EXPECT_EQ(fresh->step(), c.afterBack);
        EXPECT_EQ(fresh->goingForward(), !c.backMoves);
        EXPECT_EQ(direction.count(), c.backMoves ? 1 : 0);
    }
}

TEST_F(OnboardingModelTest, DirectionIsSetBeforeTheStepChanges)
{
    auto model = makeModel({"tavrix", "--onboarding-step", "2"});
    QList<bool> seenWithStep;
    // The lambda runs while stepChanged is being emitted, so it records the direction a listener
    // would use to animate that change. From step 2, back must record false and advance true; with
    // the step set first, the stale values would be true, then false.
    QObject::connect(model.get(), &OnboardingModel::stepChanged, model.get(),
            [&] { seenWithStep << model->goingForward(); });
    model->back();
    model->advance();
    EXPECT_EQ(seenWithStep, (QList<bool>{false, true}));
}

TEST_F(OnboardingModelTest, LastScreenCallsFinishOnEveryAdvanceAndNothingWithoutIt)
{
    auto model = makeModel({"tavrix", "--onboarding-step", "4"});
    model->advance(); // no callback: nothing happens
    EXPECT_EQ(model->step(), Step::ready);
    int finished = 0;
    model->onFinish = [&] { ++finished; };
    model->advance();
    // Finishing is not remembered: two advances on the last screen mean two calls, so a callback
    // has to cope with being repeated.
    model->advance();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(model->step(), Step::ready);
}

TEST_F(OnboardingModelTest, PanelSummonedMarksTheShortcutPressedOnce)
{
    auto model = makeModel();
    QSignalSpy pressed(model.get(), &OnboardingModel::shortcutWasPressedChanged);
    NotificationHub::shared().postPanelSummoned();
    NotificationHub::shared().postPanelSummoned();
    EXPECT_TRUE(model->shortcutWasPressed());
    EXPECT_EQ(pressed.count(), 1);
    // The hub outlives the model, so a subscription left behind would make the next post reach a
    // destroyed object.
    model.reset();
    NotificationHub::shared().postPanelSummoned(); // a released model observes nothing
}

TEST_F(OnboardingModelTest, TrustPollFollowsGrantingAndRevokingWithinATick)
{
    using Access = Accessibility::Access;
    // Starts from a value unlike the first row's, because only a change is announced.
    accessibility->value = Access::noXTest;
    auto model = makeModel();
    QSignalSpy granted(model.get(), &OnboardingModel::accessibilityGrantedChanged);
    // Each change is announced, also one that only changes what the screen says (the desktop's dialog).
    const struct {
        Access access;
        bool granted;
    } steps[] = {{Access::granted, true}, {Access::wayland, false}, {Access::portal, false},
        {Access::portalRefused, false}, {Access::portalGranted, true}};
    for (const auto& step : steps) {
        accessibility->value = step.access;
        // Waiting runs the event loop, which the poll needs to tick; three intervals leave room
        // for a late one. A model comparing only the boolean would time out at portal, where
        // granted stays false.
        ASSERT_TRUE(granted.wait(OnboardingModel::pollIntervalMs * 3)) << int(step.access);
        EXPECT_EQ(model->accessibilityGranted(), step.granted) << int(step.access);
    }
}

TEST_F(OnboardingModelTest, MarkCompleteStoresTheFlagAnnouncesItAndStopsThePoll)
{
    accessibility->value = Accessibility::Access::noXTest;
    auto model = makeModel();
    QSignalSpy changed(settings.get(), &Settings::didChange);
    QSignalSpy granted(model.get(), &OnboardingModel::accessibilityGrantedChanged);
    model->markComplete();
    EXPECT_TRUE(UserDefaults().boolForKey(Settings::hasCompletedOnboardingKey));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model->isPolling());

    // A running poll would announce this change, so silence over two intervals shows that it has
    // stopped.
    accessibility->value = Accessibility::Access::granted;
    EXPECT_FALSE(granted.wait(OnboardingModel::pollIntervalMs * 2)); // no tick follows
    model->markComplete(); // repeatable: writes and announces again
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(OnboardingModelTest, LoginSwitchShowsWhatIsReallySetAfterEveryOutcome)
{
    // `calls` lists the values asked of the login item, in order. With one failure the turn-on
    // fails and the undo succeeds, giving {true, false}; with two, both fail. A failed turn-off is
    // not followed by a second call.
    const struct {
        const char* name;
        bool entryBefore;
        bool asked;
        int failures;
        bool approvalNeeded;
        QList<bool> calls;
        bool switchAfter;
        bool needsApprovalAfter;
    } cases[] = {
        {"turn on", false, true, 0, false, {true}, true, false},
        {"turn off", true, false, 0, false, {false}, false, false},
        {"same value", true, true, 0, false, {}, true, false},
        {"turn on needing approval", false, true, 0, true, {true}, true, true},
        {"failed turn-on is undone", false, true, 1, false, {true, false}, false, false},
        {"failed turn-on and undo", false, true, 2, false, {true, false}, false, false},
        {"failed turn-off keeps the entry", true, false, 1, false, {false}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row, set before makeModel, keeps calls and failures of earlier rows
        // out of this one.
        loginItem = std::make_shared<FakeLoginItem>();
        loginItem->entryPresent = c.entryBefore;
        loginItem->failures = c.failures;
        loginItem->approvalNeeded = c.approvalNeeded;
        auto model = makeModel();
        model->setLaunchAtLogin(c.asked);
        EXPECT_EQ(loginItem->calls, c.calls);
        EXPECT_EQ(model->launchAtLogin(), c.switchAfter);
        // Compares the switch with the entry itself, so a model that merely echoed the requested
        // value would be caught after a failed turn-off.
        EXPECT_EQ(model->launchAtLogin(), loginItem->entryPresent);
        EXPECT_EQ(model->loginItemNeedsApproval(), c.needsApprovalAfter);
    }
}
