#include <QSignalSpy>
#include <gtest/gtest.h>

#include "Platform/Wayland/ConnectingWindowFocus.h"
#include "Support/FakeWindowFocus.h"

// A compositor slow at login: until it lists its windows, the window the keyboard returns to; once it
// does, its list names the window in front and its application (a terminal gets its own paste key).
TEST(ConnectingWindowFocusTest, TurnsToTheCompositorsListOnceItListsItsWindows)
{
    auto listedMade = std::make_unique<FakeWindowFocus>();
    auto fallbackMade = std::make_unique<FakeWindowFocus>();
    FakeWindowFocus* listed = listedMade.get();
    FakeWindowFocus* fallback = fallbackMade.get();
    bool lists = false;
    ConnectingWindowFocus focus(std::move(listedMade), std::move(fallbackMade), [&] { return lists; });

    fallback->frontmost = 0xFFFFFFFFu;
    fallback->windows = {0xFFFFFFFFu};
    listed->frontmost = 7;
    listed->windows = {7};
    listed->applications[7] = WindowApplication{QStringLiteral("foot"), {}, {}};

    EXPECT_EQ(focus.frontmostWindow(), 0xFFFFFFFFu);
    EXPECT_TRUE(focus.exists(0xFFFFFFFFu));
    lists = true;
    // A window named before the list came is still the fallback's to find and activate.
    EXPECT_TRUE(focus.exists(0xFFFFFFFFu));
    focus.activate(0xFFFFFFFFu);
    EXPECT_EQ(fallback->activations, std::vector<WindowFocus::WindowId>{0xFFFFFFFFu});

    const auto front = focus.frontmostWindow();
    ASSERT_EQ(front, 7u);
    EXPECT_EQ(focus.applicationOf(*front).appId, QStringLiteral("foot"));
    focus.activate(*front);
    EXPECT_EQ(listed->activations, std::vector<WindowFocus::WindowId>{7});
    EXPECT_FALSE(focus.exists(0xFFFFFFFFu)); // the list's now

    QSignalSpy changed(&focus, &WindowFocus::activeWindowChanged);
    listed->focusAndNotify(7);
    fallback->focusAndNotify(0xFFFFFFFFu);
    EXPECT_EQ(changed.count(), 2);
}
