#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "Platform/Wayland/WaylandReturnFocus.h"
#include "Support/FakeWindowFocus.h"

// The window a paste goes to on a Wayland desktop that names its windows to no other program: the one
// the compositor gives the keyboard back to once Tavrix's window lets it go.
namespace {

constexpr WindowFocus::WindowId back = WaylandReturnFocus::returnWindow;
constexpr WindowFocus::WindowId x11Window = 0x400007;

struct ReturnFocus {
    double now = 100;
    FakeWindowFocus* x11 = new FakeWindowFocus;
    WaylandReturnFocus focus{std::unique_ptr<WindowFocus>(x11), [this] { return now; }};
};

void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

} // namespace

TEST(WaylandReturnFocus, TheWindowReturnedToHasTheFocusOnceTheCompositorHadTimeToGiveItBack)
{
    ReturnFocus f;
    EXPECT_EQ(f.focus.frontmostWindow(), back); // X11 names no window in front of a Wayland-native one
    EXPECT_TRUE(f.focus.exists(back));
    EXPECT_FALSE(f.focus.hasFocus(back)); // no return asked yet
    f.focus.activate(back);
    f.now += WaylandReturnFocus::settleDelay / 2;
    EXPECT_FALSE(f.focus.hasFocus(back));
    f.focus.activate(back); // asked again within the same return: it does not start over
    f.now += WaylandReturnFocus::settleDelay / 2;
    EXPECT_TRUE(f.focus.hasFocus(back));
    // A return long past belongs to an earlier paste: the next one waits afresh.
    f.now += WaylandReturnFocus::returnLifetime;
    EXPECT_FALSE(f.focus.hasFocus(back));
    f.focus.activate(back);
    EXPECT_FALSE(f.focus.hasFocus(back));
    f.now += WaylandReturnFocus::settleDelay;
    EXPECT_TRUE(f.focus.hasFocus(back));
    EXPECT_TRUE(f.x11->activations.empty()); // nothing to ask of anyone
}

TEST(WaylandReturnFocus, WindowsThatX11NamesAreLeftToX11)
{
    ReturnFocus f;
    f.x11->windows = {x11Window};
    f.x11->frontmost = x11Window;
    f.x11->focused = x11Window;
    int notices = 0;
    QObject::connect(&f.focus, &WindowFocus::activeWindowChanged, [&] { ++notices; });
    EXPECT_EQ(f.focus.frontmostWindow(), x11Window);
    EXPECT_TRUE(f.focus.exists(x11Window));
    EXPECT_FALSE(f.focus.exists(0x500001));
    EXPECT_TRUE(f.focus.hasFocus(x11Window));
    f.focus.activate(x11Window, 42);
    EXPECT_EQ(f.x11->activations, std::vector<WindowFocus::WindowId>{x11Window});
    f.x11->focusAndNotify(0);
    EXPECT_FALSE(f.focus.hasFocus(x11Window));
    EXPECT_EQ(notices, 1);
}

// While a window of Tavrix's holds the keyboard the compositor has not given it back: no paste goes to
// the window returned to, and there is none in front to return to.
TEST(WaylandReturnFocus, NotWhileATavrixWindowHasTheKeyboard)
{
    ReturnFocus f;
    QWidget window;
    window.resize(200, 100);
    showActive(window);
    EXPECT_EQ(f.focus.frontmostWindow(), std::nullopt);
    EXPECT_FALSE(f.focus.hasFocus(back));
    window.hide(); // Qt may name a hidden window focused for a while: it holds no keyboard
    f.focus.activate(back);
    f.now += WaylandReturnFocus::settleDelay;
    EXPECT_TRUE(f.focus.hasFocus(back));
    // The next summon: a paste asks while the panel has the keyboard again, which ends the earlier return.
    showActive(window);
    EXPECT_TRUE(f.focus.exists(back));
    window.hide();
    EXPECT_FALSE(f.focus.hasFocus(back));
    f.focus.activate(back);
    f.now += WaylandReturnFocus::settleDelay;
    EXPECT_TRUE(f.focus.hasFocus(back));
}

TEST(WaylandReturnFocus, APanelStillHoldingTheKeyboardDelaysTheReturnWithoutUndoingIt)
{
    // The return is asked once per paste; the panel may let the keyboard go only after that.
    ReturnFocus f;
    QWidget window;
    window.resize(200, 100);
    showActive(window);
    EXPECT_TRUE(f.focus.exists(back));
    f.focus.activate(back);
    EXPECT_FALSE(f.focus.hasFocus(back));
    f.now += 0.2;
    EXPECT_FALSE(f.focus.hasFocus(back));
    window.hide();
    f.now += WaylandReturnFocus::settleDelay / 2;
    EXPECT_FALSE(f.focus.hasFocus(back)) << "settling counts from the panel letting the keyboard go";
    f.now += WaylandReturnFocus::settleDelay / 2;
    EXPECT_TRUE(f.focus.hasFocus(back));
}
