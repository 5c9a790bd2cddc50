/*
 * Runs the panel's actions through a real Paster whose surroundings are all fakes, so an action is
 * judged by what reaches the store and the opener or by the outcome handed to its callback. A test
 * sets the state of a fake, calls one action and then reads that fake's record. Nothing here
 * waits: outcomes and recorded calls are expected by the time the action returns.
 */
#include <gtest/gtest.h>

#include "Panel/PasterPanelActions.h"
#include "Paste/Paster.h"
#include "Support/FakePasteboard.h"
#include "Support/FakeAccessibility.h"
#include "Support/FakeActionStore.h"
#include "Support/FakeKeySynth.h"
#include "Support/FakeOpener.h"
#include "Support/FakeWindowFocus.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

namespace {

using Outcome = PanelActions::PasteOutcome;

// Members are initialised in the order they are declared, so the fakes have to stay above
// `paster`, and `paster` above `actions`.
class PasterPanelActionsTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeActionStore> store = std::make_shared<FakeActionStore>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::shared_ptr<FakeAccessibility> accessibility = std::make_shared<FakeAccessibility>();
    std::shared_ptr<FakeWindowFocus> focus = std::make_shared<FakeWindowFocus>();
    std::shared_ptr<FakeKeySynth> keys = std::make_shared<FakeKeySynth>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Handed to the Paster by address, not shared like the other fakes. Declared above `paster`
    // and `actions`, it is destroyed after them.
    FakePasteboard pasteboard;
    std::shared_ptr<Paster> paster = std::make_shared<Paster>(ItemActions(store, opener),
        Paster::Services{accessibility, focus, keys, &pasteboard, clock});
    PasterPanelActions actions{paster};

    // Each call makes a new id, so a test that compares ids has to keep one item. The https scheme
    // is the key under which the fake opener's applications are set up.
    ClipItem link()
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.kind = ItemKind::link;
        item.text = "https://a.example/x";
        return item;
    }

    const DesktopApp browser{"browser.desktop", "/usr/share/applications/browser.desktop", "Browser"};
    const DesktopApp other{"other.desktop", "/usr/share/applications/other.desktop", "Other"};
};

} // namespace

TEST_F(PasterPanelActionsTest, PasteOutcomesArriveAsThePanelsOwn)
{
    const struct { Accessibility::Access access; Outcome expected; } cases[] = {
        {Accessibility::Access::wayland, Outcome::needsAccessibility},
        {Accessibility::Access::noXTest, Outcome::needsAccessibility},
        {Accessibility::Access::portal, Outcome::needsPermission},
    };
    for (const auto& c : cases) {
        accessibility->value = c.access;
        // Starts empty for each case, so a callback that never runs fails the comparison instead
        // of repeating the previous outcome.
        std::optional<Outcome> got;
        actions.paste(link(), 7, false, [&](Outcome o) { got = o; }, {});
        EXPECT_EQ(got, c.expected);
    }
    // Granted (XTEST, or a Wayland compositor that types), the window has the focus and nothing is held:
    // typed before paste() returns.
    focus->windows = {7};
    focus->focused = 7;
    for (const auto typing : {Accessibility::Access::granted, Accessibility::Access::waylandKeyboard}) {
        accessibility->value = typing;
        std::optional<Outcome> got;
        actions.paste(link(), 7, false, [&](Outcome o) { got = o; }, {});
        EXPECT_EQ(got, Outcome::pasted) << int(typing);
    }
}

TEST_F(PasterPanelActionsTest, ApplicationsAreNamedByTheirDesktopEntriesAndFoundAgainToOpen)
{
    opener->defaults["https"] = browser;
    // The default is listed among the handlers as well, yet only `other` is expected as an
    // alternative: the default is left out of that list.
    opener->handlers["https"] = {browser, other};
    const ClipItem item = link();
    EXPECT_EQ(actions.defaultApplication(item), browser.url());
    EXPECT_EQ(actions.alternativeApplications(item), std::vector<QUrl>{other.url()});

    EXPECT_TRUE(actions.open(item, other.url()));
    EXPECT_EQ(opener->calls.last(), "openWith https://a.example/x other.desktop");
    EXPECT_TRUE(actions.open(item, std::nullopt));
    EXPECT_EQ(opener->calls.last(), "open https://a.example/x");
    // An installed application that is no candidate is still the one used; an unknown one opens nothing.
    const DesktopApp third{"third.desktop", "/opt/apps/third.desktop", "Third"};
    // Registered by path, which is what the file URL given to open() carries, and kept out of
    // `handlers`, so only a lookup among the installed applications can find it.
    opener->installed[third.path] = third;
    EXPECT_TRUE(actions.open(item, third.url()));
    EXPECT_EQ(opener->calls.last(), "openWith https://a.example/x third.desktop");
    // The unchanged count shows that an unknown application does not fall back to the default one.
    const auto calls = opener->calls.size();
    EXPECT_FALSE(actions.open(item, QUrl::fromLocalFile("/elsewhere/x.desktop")));
    EXPECT_EQ(opener->calls.size(), calls);
}

TEST_F(PasterPanelActionsTest, PinDeleteAndRevealReachTheLibraryAndTheFileManager)
{
    ClipItem item = link();
    actions.toggleSaved({item});
    ASSERT_EQ(store->savedCalls.size(), 1u);
    // link() sets no saved state, and toggling such an item asks the store to save it.
    EXPECT_TRUE(store->savedCalls[0].first);
    actions.deleteItems({item});
    ASSERT_EQ(store->deleteCalls.size(), 1u);
    EXPECT_EQ(store->deleteCalls[0], QStringList{item.id});
    actions.reveal(item, QUrl::fromLocalFile("/tmp/f.txt"));
    EXPECT_EQ(opener->calls.last(), "reveal file:///tmp/f.txt");
    // Revealing reaches the store too: the item's id has to be among the touched ones.
    EXPECT_TRUE(store->touched.contains(item.id));
}
