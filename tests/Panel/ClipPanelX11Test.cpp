#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <xcb/xcb.h>

#include "App/PlatformServices.h"
#include "Panel/ClipPanel.h"
#include "Panel/ClipPanelDismissing.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelModel.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/WindowFocus.h"
#include "Store/ClipStore.h"
#include "Support/ActiveWindow.h"
#include "Support/FakePanelActions.h"
#include "Support/X11TestWindow.h"
#include "Support/Xclip.h"

// The panel window on a real X server with a window manager and no compositing manager.
namespace {

// Stands in for the panel view: counts the presses that reach it inside its one card.
class CardView final : public QWidget {
public:
    QRect card{32, 32, 580, 300};
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (card.contains(event->position().toPoint())) {
            ++presses;
            event->accept();
        } else {
            event->ignore();
        }
    }
};

class CountingDismisser final : public ClipPanelDismissing {
public:
    int count = 0;
    void dismissPanel() override { ++count; }
};

// The atoms an X property of the window holds, by name.
QStringList atomNames(uint32_t window, const char* property)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window), property});
    xprop.waitForFinished();
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    const QString values = out.section('=', 1).trimmed();
    QStringList names;
    for (const QString& name : values.split(',', Qt::SkipEmptyParts))
        names << name.trimmed();
    return names;
}

void click(QPoint at)
{
    QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

class ClipPanelX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.isValid());
        other.activate();
        ASSERT_TRUE(waitUntil([&] { return focus->frontmostWindow() == other.id(); }));
        view = new CardView;
        hosting = new PanelHostingView(view, model);
        panel.setHosting(hosting);
        panel.setDismisser(&dismisser);
        panel.setGeometry(100, 100, 644, 400);
    }

    void present()
    {
        panel.refreshCompositing();
        panel.present();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel, 10000));
    }

    QTemporaryDir library;
    std::shared_ptr<ClipStore> store = std::make_shared<ClipStore>(LibraryPaths{library.path()});
    PanelModel model{store, std::make_shared<FakePanelActions>(store)};
    std::unique_ptr<WindowFocus> focus = PlatformServices::windowFocus();
    X11TestWindow other{{"other", "Other", "", "", "Other window"}};
    ClipPanel panel;
    CardView* view = nullptr;
    PanelHostingView* hosting = nullptr;
    CountingDismisser dismisser;
};

} // namespace

TEST_F(ClipPanelX11Test, MapsAboveOnEveryDesktopOutOfTaskBarsAndTakesTheFocus)
{
    present();
    const uint32_t window = uint32_t(panel.winId());
    EXPECT_TRUE(waitUntil([&] {
        const QStringList states = atomNames(window, "_NET_WM_STATE");
        // On every desktop: the sticky state, or (with window managers that know no such state) all desktops.
        const bool sticky = states.contains("_NET_WM_STATE_STICKY")
            || atomNames(window, "_NET_WM_DESKTOP") == QStringList{"4294967295"};
        return sticky && states.contains("_NET_WM_STATE_SKIP_TASKBAR")
            && states.contains("_NET_WM_STATE_SKIP_PAGER") && states.contains("_NET_WM_STATE_ABOVE");
    })) << atomNames(window, "_NET_WM_STATE").join(' ').toStdString();
    EXPECT_TRUE(atomNames(window, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"));
    EXPECT_TRUE(hosting->leavesWindowFreeToResize());
    EXPECT_EQ(hosting->geometry(), panel.rect());
    // The panel is never the window to go back to, not even once the window manager names it.
    ASSERT_TRUE(waitUntilNamedActive(panel));
    EXPECT_EQ(focus->frontmostWindow(), std::nullopt);
    // Hidden and shown again: the states are there again.
    panel.hide();
    ASSERT_TRUE(waitUntil([&] { return focus->frontmostWindow() == other.id() || !focus->frontmostWindow(); }));
    present();
    EXPECT_TRUE(waitUntil([&] { return atomNames(window, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"); }));
}

TEST_F(ClipPanelX11Test, WithoutACompositorTheMaskLetsPressesOutsideTheCardsThrough)
{
    panel.setCardShapes([this] {
        QPainterPath path;
        path.addRoundedRect(QRectF(view->card), 24, 24);
        return path;
    });
    present();
    ASSERT_FALSE(panel.isCompositing()) << "the test server runs no compositing manager";
    EXPECT_FALSE(panel.mask().isEmpty());
    EXPECT_FALSE(panel.mask().contains(QPoint(10, 10)));
    EXPECT_TRUE(panel.mask().contains(QPoint(300, 150)));

    click(panel.mapToGlobal(QPoint(300, 150))); // on the card
    EXPECT_TRUE(waitUntil([&] { return view->presses == 1; }));
    // The margin is not the panel's: the press reaches the window below, which takes the focus.
    click(panel.mapToGlobal(QPoint(10, 200)));
    EXPECT_TRUE(waitUntil([&] { return !panel.isActiveWindow(); }));
    EXPECT_EQ(dismisser.count, 0);
    EXPECT_EQ(view->presses, 1);
}

TEST_F(ClipPanelX11Test, UnmaskedPressesOutsideTheCardsDismiss)
{
    present(); // no card shapes: nothing to mask to
    EXPECT_TRUE(panel.mask().isEmpty());
    click(panel.mapToGlobal(QPoint(10, 200))); // the margin
    EXPECT_TRUE(waitUntil([&] { return dismisser.count == 1; }));
    click(panel.mapToGlobal(QPoint(300, 360))); // inside the card area, below the card: no card takes it
    EXPECT_TRUE(waitUntil([&] { return dismisser.count == 2; }));
    click(panel.mapToGlobal(QPoint(300, 150)));
    EXPECT_TRUE(waitUntil([&] { return view->presses == 1; }));
    EXPECT_EQ(dismisser.count, 2);
    // An Escape that nothing took dismisses too.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_EQ(dismisser.count, 3);
}
