#include <gtest/gtest.h>

#include <QImage>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "App/Onboarding/OnboardingView.h"
#include "App/Onboarding/OnboardingWindow.h"
#include "App/Onboarding/OnboardingWindowController.h"
#include "App/Settings/SettingsFixture.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Support/OnboardingFixture.h"
#include "Support/ViewTesting.h"
#include "Support/WlClipboard.h"
#include "Support/Xclip.h"

// On a tiling compositor (headless sway, whose bar-less output is all tiles) the first-run window and
// Settings float at their own size; they are never stretched to the output with the card in a corner.
namespace {

WlClipboard::SwayWindow floatingOnceMapped(const QWidget& window)
{
    WlClipboard::SwayWindow shown;
    waitUntil([&] {
        shown = WlClipboard::swayWindow(window.winId());
        return shown.found && shown.rect.width() > 0;
    }, 20000);
    return shown;
}

void dumpOutput(const QString& name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("output.png");
    ASSERT_TRUE(WlClipboard::captureOutput(path));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    ViewTesting::dump(image, QStringLiteral("wayland"), name);
}

using FloatingOnboardingWaylandTest = OnboardingFixture;
using FloatingSettingsWaylandTest = SettingsFixture;

} // namespace

TEST_F(FloatingOnboardingWaylandTest, TheFirstRunWindowFloatsAtItsCardsSize)
{
    // The screens as this session makes them: sway's keyboard for Tavrix, and no tray (no bar runs).
    accessibility->value = Accessibility::waylandAccess(WaylandSession::offers());
    auto model = makeModel();
    model->setCompositor(WaylandSession::compositorName());
    model->setTrayPlace(QSystemTrayIcon::isSystemTrayAvailable() ? TrayPlace::bottomPanel : TrayPlace::none);
    // sway 1.7 binds no shortcut for programs (its portal backend offers no global shortcuts): the
    // summon screen tells how to bind one in its own configuration.
    model->setShortcutRoute(HotKeyBinding::Route::none);
    OnboardingWindowController controller(std::move(model), [] {});
    controller.present();
    OnboardingWindow* window = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const WlClipboard::SwayWindow shown = floatingOnceMapped(*window);
    ASSERT_TRUE(shown.found);
    EXPECT_TRUE(shown.floating);
    EXPECT_EQ(shown.rect.size(), QSize(560, 566));
    EXPECT_NE(shown.rect.size(), shown.output.size());
    EXPECT_TRUE(shown.output.contains(shown.rect));

    for (int step = 0; step < 5; ++step) {
        if (step > 0)
            controller.model().advance();
        controller.view()->settle();
        QTest::qWait(500); // past the fade and the pictures' entrances
        controller.view()->settle();
        dumpOutput(QStringLiteral("onboarding-sway-%1").arg(step));
    }
    window->close();
}

TEST_F(FloatingSettingsWaylandTest, SettingsFloatAtTheirOwnSize)
{
    SettingsWindow& window = openWindow();
    window.raise();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const WlClipboard::SwayWindow shown = floatingOnceMapped(window);
    ASSERT_TRUE(shown.found);
    EXPECT_TRUE(shown.floating);
    EXPECT_LT(shown.rect.width(), shown.output.width());
    EXPECT_LT(shown.rect.height(), shown.output.height());
    EXPECT_GE(shown.rect.width(), SettingsWindow::minimumWidth);
    QTest::qWait(300);
    dumpOutput(QStringLiteral("settings-sway"));
    window.close();
}
