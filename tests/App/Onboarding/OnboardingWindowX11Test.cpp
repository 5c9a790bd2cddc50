/*
 * Drives the onboarding window on an X server with no compositor and reads the result back from
 * the widget, from a grab of the screen and from the properties that xprop prints. Both tests
 * build a controller over the fixture's model, present it and wait for exposure before measuring,
 * since position, pixels and hints depend on the server having mapped the window. The first also
 * closes the window to see completion reported; the second looks at what a window manager is told.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "App/Onboarding/OnboardingView.h"
#include "App/Onboarding/OnboardingWindow.h"
#include "App/Onboarding/OnboardingWindowController.h"
#include "Platform/X11/Compositor.h"
#include "Support/OnboardingFixture.h"
#include "Support/ViewTesting.h"

using OnboardingWindowX11Test = OnboardingFixture;

TEST_F(OnboardingWindowX11Test, WithoutACompositorTheWindowIsCutToItsCard)
{
    ASSERT_FALSE(Compositor::isRunning()); // Xvfb with openbox: nothing composites
    int finished = 0;
    OnboardingWindowController controller(makeModel(), [&] { ++finished; });
    controller.present();
    OnboardingWindow* window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(560, 566));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    // The mask is in window coordinates: (280, 283) is the middle of 560 by 566 and (1, 283) lies
    // just inside the left edge, so a straight side must survive where a corner does not.
    const QRegion mask = window->mask();
    EXPECT_TRUE(mask.contains(QPoint(280, 283)));
    EXPECT_TRUE(mask.contains(QPoint(1, 283)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));       // the rounded corners are cut away
    EXPECT_FALSE(mask.contains(QPoint(558, 564)));

    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint expected = OnboardingWindowController::centredOrigin(QRectF(screen));
    // The window manager may move the window after it is exposed, so the position is polled for up
    // to three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(window->geometry().topLeft(), expected, 3000);

    QTest::qWait(400); // past the fade
    controller.view()->settle();
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    ViewTesting::dump(shown, QStringLiteral("onboarding"), QStringLiteral("window-x11"));
    EXPECT_EQ(shown.size(), QSize(560, 566));

    // Completion is counted, not flagged, so a close that reported it twice would fail.
    window->close();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(completedFlag());
}

namespace {

// Returns what the xprop tool prints for the window's X id. If the tool cannot start, the text is
// empty and the callers' contains() checks fail instead of passing unnoticed.
QString xprop(const QWidget& window)
{
    QProcess process;
    process.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_WINDOW_TYPE", "WM_NORMAL_HINTS",
                            "WM_TRANSIENT_FOR"});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// What makes tiling window managers float it (sway, i3, KWin's tiling scripts): a dialog of fixed size,
// transient for the application.
TEST_F(OnboardingWindowX11Test, TheWindowIsAFixedSizeDialogThatTilingManagersFloat)
{
    OnboardingWindowController controller(makeModel(), [] {});
    controller.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const QString hints = xprop(*controller.window());
    EXPECT_TRUE(hints.contains("_NET_WM_WINDOW_TYPE_DIALOG")) << hints.toStdString();
    // A minimum equal to the maximum is how these hints express a fixed size.
    EXPECT_TRUE(hints.contains("program specified minimum size: 560 by 566")) << hints.toStdString();
    EXPECT_TRUE(hints.contains("program specified maximum size: 560 by 566")) << hints.toStdString();
    EXPECT_TRUE(hints.contains("WM_TRANSIENT_FOR(WINDOW): window id #")) << hints.toStdString();
    controller.window()->close();
}
