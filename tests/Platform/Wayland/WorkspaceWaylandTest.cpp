#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include "Capture/ClipboardMonitorFixture.h"
#include "Platform/DesktopEntryIndex.h"
#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandPasteboard.h"
#include "Platform/Wayland/WaylandToplevels.h"
#include "Platform/Wayland/WaylandWindowFocus.h"
#include "Platform/Wayland/WaylandWorkspace.h"
#include "Support/LostConnection.h"
#include "Support/TestApplications.h"
#include "Support/WlClipboard.h"
#include "Support/X11TestWindow.h"

// Which application is in front on a real compositor (headless sway), from its list of windows:
// Wayland-native windows (foot, by app id) and X11 ones on XWayland, and what capture makes of it.
namespace {

class WorkspaceWaylandTest : public ClipboardMonitorFixture {
protected:
    void SetUp() override
    {
        ClipboardMonitorFixture::SetUp();
        toplevels = WaylandToplevels::shared();
        ASSERT_TRUE(toplevels) << "the compositor lists no windows";
        pasteboard = WaylandPasteboard::create(WaylandConnection::shared());
        ASSERT_TRUE(pasteboard);
    }

    void TearDown() override
    {
        ClipboardMonitorFixture::TearDown();
        Workspace::setShared(nullptr);
        pasteboard.reset();
    }

    // A workspace that knows the test's own applications, installed as the process's.
    WaylandWorkspace& useTestApplications()
    {
        const auto entry = [&](const char* file, const QByteArray& body) {
            TestApplications::writeFile(apps.filePath(file), "[Desktop Entry]\nType=Application\n" + body);
        };
        entry("org.tavrix.TestTerminal.desktop", "Name=Test Terminal\nStartupWMClass=tavrix.test.foot\n");
        entry("tavrix.test.other.desktop", "Name=Other Terminal\n");
        entry("org.gnome.Calculator.desktop", "Name=Calculator\n");
        index = std::make_unique<DesktopEntryIndex>(QStringList{apps.path()});
        workspace = std::make_unique<WaylandWorkspace>(toplevels, index.get());
        Workspace::setShared(workspace.get());
        return *workspace;
    }

    // Waits until the workspace names `identity` as the application in front, and answers what it named.
    FrontmostApplication frontOnceItIs(const Workspace& in, const QString& identity)
    {
        FrontmostApplication front;
        waitUntil([&] {
            front = in.frontmostApplication();
            return front.identity == identity;
        });
        return front;
    }

    std::shared_ptr<WaylandToplevels> toplevels;
    std::unique_ptr<WaylandPasteboard> pasteboard;
    QTemporaryDir apps;
    std::unique_ptr<DesktopEntryIndex> index;
    std::unique_ptr<WaylandWorkspace> workspace;
};

} // namespace

TEST_F(WorkspaceWaylandTest, TheFrontApplicationFollowsTheFocus)
{
    const WaylandWorkspace& front = useTestApplications();
    EXPECT_TRUE(front.seesEveryApplication());
    WlClipboard::NativeWindow terminal;
    WlClipboard::NativeWindow other("tavrix.test.other");
    ASSERT_TRUE(other.isFocused());
    // An entry of that very id.
    EXPECT_EQ(frontOnceItIs(front, "tavrix.test.other").name, QString("Other Terminal"));

    // The entry that claims the app id as its window class.
    ASSERT_TRUE(WlClipboard::focus("[app_id=\"tavrix.test.foot\"]", "tavrix.test.foot"));
    const FrontmostApplication named = frontOnceItIs(front, "org.tavrix.TestTerminal");
    EXPECT_EQ(named.name, QString("Test Terminal"));
    EXPECT_EQ(named.windowID, std::nullopt); // no X11 window

    // An X11 program on XWayland is named by its own GTK id, better than its window class in sway's list.
    X11TestWindow calculator({"gnome-calculator", "Gnome-calculator", "org.gnome.Calculator", "", "Calc"});
    ASSERT_TRUE(WlClipboard::focus("[class=\"Gnome-calculator\"]", "Gnome-calculator"));
    const FrontmostApplication x11 = frontOnceItIs(front, "org.gnome.Calculator");
    EXPECT_EQ(x11.name, QString("Calculator"));
    EXPECT_EQ(x11.windowTitle, QString("Calc"));
    EXPECT_EQ(x11.windowID, calculator.id());

    // And a Wayland window again, once the X11 one has lost the focus.
    ASSERT_TRUE(WlClipboard::focus("[app_id=\"tavrix.test.other\"]", "tavrix.test.other"));
    EXPECT_EQ(frontOnceItIs(front, "tavrix.test.other").identity, QString("tavrix.test.other"));
}

// Tavrix's windows are on XWayland too, listed under Qt's window class: they are Tavrix's, never an
// application of that class.
TEST_F(WorkspaceWaylandTest, ItsOwnWindowsAreNamedAsTavrix)
{
    const WaylandWorkspace& front = useTestApplications();
    WlClipboard::NativeWindow terminal;
    ASSERT_TRUE(terminal.isFocused());
    QWidget own;
    own.resize(300, 120);
    own.show();
    own.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return own.isActiveWindow(); }, 20000));
    EXPECT_EQ(frontOnceItIs(front, Workspace::ownIdentity()).windowID, uint32_t(own.winId()));
    own.hide();
    EXPECT_EQ(frontOnceItIs(front, "org.tavrix.TestTerminal").name, QString("Test Terminal"));
}

TEST_F(WorkspaceWaylandTest, ACopyIsCreditedToTheWaylandApplicationInFront)
{
    useTestApplications();
    WlClipboard::NativeWindow terminal;
    ASSERT_TRUE(terminal.isFocused());
    startMonitor(pasteboard.get());
    ASSERT_TRUE(WlClipboard::copy("ls -la ~/projects"));
    const std::optional<ClipItem> item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("ls -la ~/projects"));
    EXPECT_EQ(item->source.appBundleID, QString("org.tavrix.TestTerminal"));
    EXPECT_EQ(item->source.appName, QString("Test Terminal"));
}

// A Wayland client's copy while an X11 window is in front: the X11 clipboard's owner is then the
// compositor's bridge, which tells that the X11 program did not make the copy, and data control names no
// client. So the copy has no source, as a script's copy on X11 has none.
TEST_F(WorkspaceWaylandTest, AWaylandCopyWithAnX11WindowInFrontHasNoSource)
{
    const WaylandWorkspace& front = useTestApplications();
    X11TestWindow calculator({"gnome-calculator", "Gnome-calculator", "org.gnome.Calculator", "", "Calc"});
    ASSERT_TRUE(WlClipboard::focus("[class=\"Gnome-calculator\"]", "Gnome-calculator"));
    ASSERT_EQ(frontOnceItIs(front, "org.gnome.Calculator").windowID, calculator.id());
    startMonitor(pasteboard.get());
    ASSERT_TRUE(WlClipboard::copy("copied by a script"));
    const std::optional<ClipItem> item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("copied by a script"));
    EXPECT_EQ(item->source.appBundleID, std::nullopt);
    EXPECT_EQ(item->source.appName, std::nullopt);
}

// With the session's own workspace, as the application has it: the identity it names for a Wayland
// window is one the exclusions can hold, and nothing is taken while that application is in front.
TEST_F(WorkspaceWaylandTest, NothingIsTakenWhileAnExcludedWaylandApplicationIsInFront)
{
    const Workspace& session = Workspace::shared();
    EXPECT_TRUE(session.seesEveryApplication());
    auto keeper = std::make_unique<WlClipboard::NativeWindow>("tavrix.test.keeper");
    ASSERT_TRUE(keeper->isFocused());
    std::optional<QString> identity;
    waitUntil([&] { return (identity = session.frontmostApplication().identity).has_value(); });
    ASSERT_TRUE(identity) << "no application named for the focused Wayland window";
    QStringList excluded = Settings::defaultExclusions();
    excluded << *identity;
    Settings::shared().setExcludedBundleIDs(excluded);

    startMonitor(pasteboard.get());
    ASSERT_TRUE(WlClipboard::copy("correct horse battery staple"));
    ASSERT_TRUE(waitForPolls(3));
    keeper.reset();
    WlClipboard::NativeWindow other("tavrix.test.other");
    ASSERT_TRUE(other.isFocused());
    ASSERT_TRUE(WlClipboard::copy("an ordinary copy"));
    const std::optional<ClipItem> item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("an ordinary copy"));
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(WorkspaceWaylandTest, TheWindowToPasteIntoIsTheCompositorsActiveOne)
{
    WaylandWindowFocus focus(toplevels);
    WlClipboard::NativeWindow first;
    ASSERT_TRUE(first.isFocused());
    std::optional<WindowFocus::WindowId> firstID;
    ASSERT_TRUE(waitUntil([&] { return (firstID = focus.frontmostWindow()).has_value(); }));
    EXPECT_TRUE(focus.exists(*firstID));

    QSignalSpy changes(&focus, &WindowFocus::activeWindowChanged);
    WlClipboard::NativeWindow second("tavrix.test.other");
    ASSERT_TRUE(second.isFocused());
    ASSERT_TRUE(waitUntil([&] { return focus.frontmostWindow() && *focus.frontmostWindow() != *firstID; }));
    EXPECT_FALSE(focus.hasFocus(*firstID));
    EXPECT_TRUE(waitUntil([&] { return !changes.isEmpty(); }));

    // Brought back through the compositor's list.
    focus.activate(*firstID);
    EXPECT_TRUE(waitUntil([&] { return focus.hasFocus(*firstID); }));
    EXPECT_EQ(WlClipboard::focusedApplication(), "tavrix.test.foot");

    // A window of this process's own is never the one to paste into.
    QWidget own;
    own.resize(300, 120);
    own.show();
    own.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return own.isActiveWindow(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return !focus.frontmostWindow(); }));
    own.hide();
}

// The compositor ends Tavrix's connection: the window list is made again on the new one, so the window
// in front is told again, and the window focus can name and find it.
TEST_F(WorkspaceWaylandTest, TheWindowListIsMadeAgainOnceALostConnectionIsMadeAgain)
{
    const WaylandWorkspace& front = useTestApplications();
    WlClipboard::NativeWindow terminal;
    ASSERT_TRUE(terminal.isFocused());
    ASSERT_EQ(frontOnceItIs(front, "org.tavrix.TestTerminal").identity, QString("org.tavrix.TestTerminal"));
    WaylandWindowFocus focus(toplevels);

    const LostConnection lost = LostConnection::lose();
    ASSERT_TRUE(lost.connection);
    ASSERT_TRUE(lost.waitForNew());

    EXPECT_EQ(frontOnceItIs(front, "org.tavrix.TestTerminal").name, QString("Test Terminal"));
    std::optional<WindowFocus::WindowId> window;
    EXPECT_TRUE(waitUntil([&] { return (window = focus.frontmostWindow()).has_value(); }));
    ASSERT_TRUE(window);
    EXPECT_TRUE(focus.exists(*window));
    EXPECT_EQ(focus.applicationOf(*window).appId, QString("tavrix.test.foot"));
}
