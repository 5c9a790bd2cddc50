#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include "Capture/HotKeyCenter.h"
#include "Platform/Portal/PortalGlobalShortcuts.h"
#include "Support/FakeShortcutsPortal.h"
#include "Support/PrivateSessionBus.h"
#include "Support/Xclip.h"

// The desktop portal's global shortcuts, against a portal of the test's own on a private session bus.
namespace {

using State = HotKeyBinding::State;
using Route = HotKeyBinding::Route;

class PortalGlobalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isValid());
        ASSERT_TRUE(portal.isValid());
    }

    void TearDown() override { QFile::remove(memory->path()); }

    // The centre over a portal client, as the application makes it in a Wayland session; each one is a
    // start of Tavrix of its own, on a connection of its own, with the same settings.
    std::unique_ptr<HotKeyCenter> makeCenter()
    {
        auto made = std::make_unique<PortalGlobalShortcuts>(bus.connect(QStringLiteral("client%1").arg(++clients)), memory);
        client = made.get();
        return std::make_unique<HotKeyCenter>(std::move(made));
    }

    std::shared_ptr<UserDefaults> memory =
        std::make_shared<UserDefaults>("portal." + QUuid::createUuid().toString(QUuid::Id128));
    int clients = 0;
    PrivateSessionBus bus;
    FakeShortcutsPortal portal{bus.connect("portal")};
    PortalGlobalShortcuts* client = nullptr;
};

} // namespace

TEST_F(PortalGlobalShortcutsTest, TheDesktopBindsTheRecordedShortcutAndItsPressesOpenThePanel)
{
    auto center = makeCenter();
    int bindingChanges = 0;
    QObject::connect(center.get(), &HotKeyCenter::bindingChanged, [&] { ++bindingChanges; });
    int presses = 0;
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [&] { ++presses; }));
    EXPECT_EQ(center->binding().state, State::asking);
    ASSERT_TRUE(waitUntil([&] { return center->binding().state == State::bound; }));
    EXPECT_EQ(center->binding(), (HotKeyBinding{Route::desktop, State::bound, "Meta+Shift+V"}));
    EXPECT_GE(bindingChanges, 2); // asking, then bound
    ASSERT_EQ(portal.sessions.size(), 1);
    EXPECT_EQ(portal.boundSession, portal.sessions[0]);
    ASSERT_EQ(portal.bound.size(), 1);
    EXPECT_EQ(portal.bound[0].id, "open-panel");
    EXPECT_EQ(portal.bound[0].properties.value("preferred_trigger").toString(), "LOGO+SHIFT+v");
    EXPECT_EQ(portal.bound[0].properties.value("description").toString(), "Open Tavrix");

    portal.activate(portal.sessions[0], "open-panel");
    EXPECT_TRUE(waitUntil([&] { return presses == 1; }));
    // Another session's shortcut, or another id, is not ours.
    portal.activate(portal.sessions[0] + "x", "open-panel");
    portal.activate(portal.sessions[0], "something-else");
    portal.activate(portal.sessions[0], "open-panel");
    EXPECT_TRUE(waitUntil([&] { return presses == 2; }));
    EXPECT_EQ(presses, 2);

    // Unregistered (the recorder records): the session is closed and a press opens nothing.
    center->unregisterAll();
    EXPECT_TRUE(waitUntil([&] { return portal.closedSessions == QStringList{portal.sessions[0]}; }));
    portal.activate(portal.sessions[0], "open-panel");
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(presses, 2);
}

TEST_F(PortalGlobalShortcutsTest, ANewShortcutIsBoundInASessionOfItsOwn)
{
    auto center = makeCenter();
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return center->binding().state == State::bound; }));
    center->unregisterAll();
    int presses = 0;
    ASSERT_TRUE(center->registerShortcut(Shortcut{49, Shortcut::control | Shortcut::option}, [&] { ++presses; }));
    ASSERT_TRUE(waitUntil([&] { return portal.sessions.size() == 2 && center->binding().state == State::bound; }));
    EXPECT_EQ(portal.closedSessions, QStringList{portal.sessions[0]});
    EXPECT_EQ(portal.boundSession, portal.sessions[1]);
    EXPECT_EQ(portal.bindCalls, 2);
    EXPECT_EQ(portal.bound[0].properties.value("preferred_trigger").toString(), "CTRL+ALT+space");
    portal.activate(portal.sessions[1], "open-panel");
    EXPECT_TRUE(waitUntil([&] { return presses == 1; }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(presses, 1);
}

TEST_F(PortalGlobalShortcutsTest, WhatTheDesktopMakesOfTheRequestIsKept)
{
    const struct {
        const char* name;
        bool offersShortcuts;
        uint answer;
        HotKeyBinding expected;
    } cases[] = {
        {"the user cancels", true, 1, {Route::desktop, State::refused, {}}},
        {"a portal without global shortcuts", false, 0, {Route::none, State::idle, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        portal.offersShortcuts = c.offersShortcuts;
        portal.bindAnswer = c.answer;
        auto center = makeCenter();
        EXPECT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
        EXPECT_TRUE(waitUntil([&] { return center->binding() == c.expected; }))
            << int(center->binding().route) << " " << int(center->binding().state);
    }
    // Once the desktop is known to bind nothing, a registration fails at once.
    auto center = makeCenter();
    center->registerShortcut(Shortcut::defaultShortcut(), [] {});
    ASSERT_TRUE(waitUntil([&] { return center->binding().route == Route::none; }));
    center->unregisterAll();
    EXPECT_FALSE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
}

// KDE's portal answers 0 with an empty list when it binds nothing (and it cannot tell the program): that
// is no binding, whatever the code, and Settings says what to do in the desktop's own settings.
TEST_F(PortalGlobalShortcutsTest, AnAnswerThatListsNoShortcutIsNoBinding)
{
    portal.bindLists = false;
    auto center = makeCenter();
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return portal.bindCalls == 1 && center->binding().state != State::asking; }));
    EXPECT_EQ(center->binding(), (HotKeyBinding{Route::desktop, State::unset, {}}));
    EXPECT_FALSE(center->binding().opensPanel(true));
    // Kept for the doctor, which asks no portal.
    EXPECT_EQ(PortalGlobalShortcuts::remembered(*memory), center->binding());
}

// KDE's backend 5.27 binds only the shortcuts that come with the session (its BindShortcuts binds nothing
// and answers what the session has): the session carries the one proposed, so the desktop's shortcut
// settings hold "Open Tavrix" with the keys it gave, and a later start keeps the keys the user gave it.
TEST_F(PortalGlobalShortcutsTest, ADesktopThatBindsWithTheSessionGetsTheShortcutThere)
{
    portal.bindsWithTheSession = true;
    portal.offersRegistry = false; // as portal 1.16
    auto center = makeCenter();
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return center->binding().state != State::asking; }));
    EXPECT_EQ(center->binding(), (HotKeyBinding{Route::desktop, State::bound, "Meta+Shift+V"}));
    ASSERT_EQ(portal.sessionShortcuts.size(), 1);
    EXPECT_EQ(portal.sessionShortcuts[0].id, "open-panel");
    EXPECT_EQ(portal.sessionShortcuts[0].properties.value("description").toString(), "Open Tavrix");
    EXPECT_EQ(portal.sessionShortcuts[0].properties.value("preferred_trigger").toString(), "LOGO+SHIFT+v");

    portal.changeShortcuts(portal.sessions.back(),
        {{"open-panel", {{"description", QString("Open Tavrix")}, {"trigger_description", QString("Meta+Alt+V")}}}});
    ASSERT_TRUE(waitUntil([&] { return center->binding().trigger == "Meta+Alt+V"; }));
    center.reset();
    auto later = makeCenter();
    ASSERT_TRUE(later->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return later->binding().state != State::asking; }));
    EXPECT_EQ(later->binding(), (HotKeyBinding{Route::desktop, State::bound, "Meta+Alt+V"}));
    EXPECT_EQ(portal.bindCalls, 1);
}

// The user changes the keys in the desktop's settings, then removes them: the change is taken, and so is
// the removal, at this start and the next.
TEST_F(PortalGlobalShortcutsTest, AShortcutRemovedInTheDesktopsSettingsIsNoLongerBound)
{
    auto center = makeCenter();
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return center->binding().state == State::bound; }));
    const QString session = portal.sessions.back();
    portal.changeShortcuts(session, {{"open-panel", {{"trigger_description", QString("Meta+Alt+V")}}}});
    ASSERT_TRUE(waitUntil([&] { return center->binding().trigger == "Meta+Alt+V"; }));
    EXPECT_EQ(PortalGlobalShortcuts::remembered(*memory), (HotKeyBinding{Route::desktop, State::bound, "Meta+Alt+V"}));

    portal.changeShortcuts(session, {});
    ASSERT_TRUE(waitUntil([&] { return center->binding().state != State::bound; }));
    EXPECT_EQ(center->binding(), (HotKeyBinding{Route::desktop, State::removed, {}}));
    EXPECT_EQ(PortalGlobalShortcuts::remembered(*memory).state, State::removed);
    center.reset();

    auto later = makeCenter();
    ASSERT_TRUE(later->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return later->binding().state != State::asking; }));
    EXPECT_EQ(later->binding(), (HotKeyBinding{Route::desktop, State::removed, {}}));
    EXPECT_EQ(portal.bindCalls, 1);
}

// A portal that names its Requests itself (as before 0.9): the Response on the path the call returned
// answers it; one on the path the caller expected, after the call named another, is not its answer.
TEST_F(PortalGlobalShortcutsTest, AResponseCountsOnlyOnThePathTheCallReturned)
{
    portal.ownRequestPaths = true;
    auto center = makeCenter();
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return center->binding().state == State::bound; }));
    EXPECT_EQ(center->binding(), (HotKeyBinding{Route::desktop, State::bound, "Meta+Shift+V"}));
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(center->binding().state, State::bound);
}

// Tavrix names itself to the portal by its desktop-file id before anything else, and opens its sessions
// under one token, so the desktop keeps one entry for it. The shortcut is proposed once; later starts
// only read what the desktop made of it, bound or not, and never propose it again (which would open the
// desktop's shortcut settings at every start); a combination the user records later is proposed.
TEST_F(PortalGlobalShortcutsTest, TheShortcutIsProposedOnceAndWhatCameOfItIsReadAtLaterStarts)
{
    {
        auto first = makeCenter();
        ASSERT_TRUE(first->registerShortcut(Shortcut::defaultShortcut(), [] {}));
        ASSERT_TRUE(waitUntil([&] { return first->binding().state == State::bound; }));
    }
    ASSERT_FALSE(portal.calls.isEmpty());
    EXPECT_EQ(portal.calls.front(), "Register");
    EXPECT_EQ(portal.registeredIDs, QStringList{"app.tavrix.Tavrix"});
    EXPECT_EQ(portal.sessionTokens, QStringList{"Tavrix"});
    EXPECT_EQ(portal.bindCalls, 1);

    auto later = makeCenter();
    ASSERT_TRUE(later->registerShortcut(Shortcut::defaultShortcut(), [] {}));
    ASSERT_TRUE(waitUntil([&] { return later->binding().state == State::bound; }));
    EXPECT_EQ(later->binding().trigger, "Meta+Shift+V");
    EXPECT_EQ(portal.sessionTokens, (QStringList{"Tavrix", "Tavrix"}));
    EXPECT_EQ(portal.bindCalls, 1);
    later->unregisterAll();
    ASSERT_TRUE(later->registerShortcut(Shortcut{49, Shortcut::control | Shortcut::option}, [] {}));
    ASSERT_TRUE(waitUntil([&] { return portal.bindCalls == 2 && later->binding().state == State::bound; }));
}

// A portal that never answers Register (as one busy at login may not, or one that lacks the registry)
// holds nothing back: the session is opened beside it, after it, and the shortcut is bound.
TEST_F(PortalGlobalShortcutsTest, ARegistrationThatIsNeverAnsweredHoldsNothingBack)
{
    portal.registryAnswers = false;
    auto center = makeCenter();
    int presses = 0;
    ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [&] { ++presses; }));
    ASSERT_TRUE(waitUntil([&] { return center->binding().state == State::bound; }, 5000));
    EXPECT_EQ(portal.calls.mid(0, 2), (QStringList{"Register", "CreateSession"}));
    EXPECT_EQ(portal.registeredIDs, QStringList{"app.tavrix.Tavrix"});
    ASSERT_EQ(portal.sessions.size(), 1);
    portal.activate(portal.sessions[0], "open-panel");
    EXPECT_TRUE(waitUntil([&] { return presses == 1; }));
}

// A desktop that bound nothing when asked is not asked again at the next start: Settings says so.
TEST_F(PortalGlobalShortcutsTest, ADesktopThatBoundNothingIsNotAskedAgain)
{
    portal.bindLists = false;
    portal.offersRegistry = false; // as on KDE's portal 1.16
    for (int start = 0; start < 2; ++start) {
        auto center = makeCenter();
        ASSERT_TRUE(center->registerShortcut(Shortcut::defaultShortcut(), [] {}));
        ASSERT_TRUE(waitUntil([&] { return center->binding().state == State::unset; })) << start;
    }
    EXPECT_EQ(portal.bindCalls, 1);
    EXPECT_EQ(portal.sessions.size(), 2);
}

TEST(PortalTriggerTest, TheRecordedCombinationIsWrittenInThePortalsShortcutFormat)
{
    const struct {
        std::uint16_t keyCode;
        ModifierKeys modifiers;
        const char* trigger;
    } cases[] = {
        {9, ModifierKey::Super | ModifierKey::Shift, "LOGO+SHIFT+v"},
        {49, ModifierKey::Ctrl | ModifierKey::Alt, "CTRL+ALT+space"},
        {122, ModifierKey::Super | ModifierKey::Ctrl | ModifierKey::Alt | ModifierKey::Shift, "LOGO+CTRL+ALT+SHIFT+F1"},
        {36, ModifierKey::Alt, "ALT+Return"},
        {18, ModifierKey::Super, "LOGO+1"},
        {76, ModifierKey::Ctrl, "CTRL+KP_Enter"},
        {52, ModifierKey::Ctrl, ""}, // no such key
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalGlobalShortcuts::preferredTrigger(c.keyCode, c.modifiers), QString(c.trigger)) << c.keyCode;
}
