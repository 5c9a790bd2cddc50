#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include "App/Onboarding/AppIcon.h"
#include "App/Onboarding/MenuBarArt.h"
#include "App/Onboarding/OnboardingButton.h"
#include "App/Onboarding/OnboardingPage.h"
#include "App/Onboarding/OnboardingText.h"
#include "App/Onboarding/OnboardingView.h"
#include "App/Onboarding/OnboardingWindow.h"
#include "App/Onboarding/OnboardingWindowController.h"
#include "App/Onboarding/PageDots.h"
#include "App/Onboarding/ReadyControls.h"
#include "App/Onboarding/SetupRow.h"
#include "App/Onboarding/ShortcutHint.h"
#include "App/Onboarding/SummonArt.h"
#include "App/Onboarding/ToggleSwitch.h"
#include "Support/OnboardingFixture.h"
#include "Support/ViewTesting.h"
#include "Util/NotificationHub.h"

namespace {

using Step = OnboardingStep;

class OnboardingViewTest : public OnboardingFixture {
protected:
    ViewTesting::PinnedFonts fonts;
};

const char* stepName(Step step)
{
    switch (step) {
    case Step::welcome: return "welcome";
    case Step::summon: return "summon";
    case Step::preview: return "preview";
    case Step::privacy: return "privacy";
    case Step::ready: return "ready";
    }
    return "?";
}

void pressReturn(QWidget* widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

} // namespace

TEST_F(OnboardingViewTest, EveryScreenDrawsItsTextsInLightAndDark)
{
    accessibility->value = Accessibility::Access::wayland;
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        for (Step step : OnboardingSteps::all()) {
            SCOPED_TRACE(stepName(step));
            auto model = makeModel(step);
            OnboardingView view(*model, appearance, {});
            view.resize(view.sizeHint());
            view.show();
            view.settle();
            EXPECT_EQ(view.page()->step(), step);
            EXPECT_EQ(view.page()->title()->text(), OnboardingPage::texts(step).title);
            const QImage image = view.grab().toImage();
            ViewTesting::dump(image, QStringLiteral("onboarding"),
                              QStringLiteral("%1-%2").arg(QLatin1String(stepName(step)),
                                                          QLatin1String(appearance.isDark ? "dark" : "light")));
            EXPECT_EQ(image.size(), QSize(560, 566));
            // The words sit below the picture and end above the footer.
            const QRect title = view.page()->title()->geometry();
            EXPECT_GT(title.top(), OnboardingPage::heroTop + OnboardingPage::heroHeight - 20);
            const QWidget* last = view.page()->controls() ? view.page()->controls() : view.page()->body();
            EXPECT_LE(last->geometry().bottom(), view.page()->height() - OnboardingPage::minimumSpacer);
            EXPECT_GT(ViewTesting::inkPixels(image.copy(title), image.pixelColor(title.topLeft() - QPoint(0, 2)), 40),
                      50);
        }
    }
}

// Where nothing in Tavrix can bind the shortcut, the summon screen tells how to set it up in the
// desktop's own settings, with the line for the compositor where it is known.
TEST_F(OnboardingViewTest, TheSummonScreenTellsHowToBindTheShortcutWhereTavrixCannot)
{
    EXPECT_EQ(OnboardingPage::desktopShortcutBody(Shortcut::defaultShortcut(), "sway"),
        "This desktop doesn't let apps set a shortcut: in its keyboard settings, add one that runs “tavrix --open”. "
        "For sway: bindsym $mod+Shift+v exec tavrix --open");
    EXPECT_EQ(OnboardingPage::desktopShortcutBody(Shortcut::defaultShortcut(), "GNOME"),
        "This desktop doesn't let apps set a shortcut: in its keyboard settings, add one that runs “tavrix --open”.");

    qputenv("SWAYSOCK", "/run/user/0/sway-ipc.sock");
    auto model = makeModel(Step::summon);
    model->setShortcutRoute(HotKeyBinding::Route::none);
    OnboardingView view(*model, Appearance::light(), {});
    view.resize(view.sizeHint());
    view.show();
    view.settle();
    qunsetenv("SWAYSOCK");
    EXPECT_TRUE(view.page()->body()->text().endsWith("bindsym $mod+Shift+v exec tavrix --open"));
    const QImage image = view.grab().toImage();
    ViewTesting::dump(image, QStringLiteral("onboarding"), QStringLiteral("summon-desktop-shortcut-light"));
    const QWidget* last = view.page()->controls() ? view.page()->controls() : view.page()->body();
    EXPECT_LE(last->geometry().bottom(), view.page()->height() - OnboardingPage::minimumSpacer);
}

// Where the desktop was asked and gave the shortcut no keys, the summon screen says so, as Settings and the
// doctor do; while it is being asked, or once bound, it shows the usual words.
TEST_F(OnboardingViewTest, TheSummonScreenSaysWhenTheDesktopGaveTheShortcutNoKeys)
{
    using State = HotKeyBinding::State;
    const QString usual = OnboardingPage::texts(Step::summon).body;
    const QString unbound = "Your desktop hasn't given Tavrix's shortcut any keys. In its shortcut settings, give "
                            "“Open Tavrix” keys, or add a shortcut that runs “tavrix --open”.";
    const struct {
        HotKeyBinding binding;
        QString body;
    } cases[] = {
        {{HotKeyBinding::Route::desktop, State::asking, {}}, usual},
        {{HotKeyBinding::Route::desktop, State::bound, "Meta+Shift+V"}, usual},
        {{HotKeyBinding::Route::desktop, State::unset, {}}, unbound},
        {{HotKeyBinding::Route::desktop, State::removed, {}}, unbound},
        {{HotKeyBinding::Route::desktop, State::refused, {}}, unbound},
    };
    for (const auto& c : cases) {
        auto model = makeModel(Step::summon);
        model->setShortcut(c.binding);
        OnboardingView view(*model, Appearance::light(), {});
        EXPECT_EQ(view.page()->body()->text(), c.body) << int(c.binding.state);
    }
}

TEST_F(OnboardingViewTest, WelcomeTitleTakesTwoLinesOthersWrapOnlyWhenLong)
{
    auto model = makeModel();
    OnboardingView view(*model, Appearance::light(), {});
    EXPECT_EQ(view.page()->title()->lineCount(560 - 72), 2);
    model->advance();
    EXPECT_EQ(view.page()->title()->lineCount(560 - 72), 1);
}

TEST_F(OnboardingViewTest, BackIsHiddenOnTheFirstScreenWhileThePrimaryButtonKeepsItsPlace)
{
    auto model = makeModel();
    OnboardingView view(*model, Appearance::light(), {});
    view.show();
    const QRect backOnWelcome = view.backButton()->geometry();
    const QRect primaryOnWelcome = view.primaryButton()->geometry();
    EXPECT_TRUE(view.backButton()->isHiddenInPlace());
    EXPECT_FALSE(view.backButton()->isEnabled());
    EXPECT_TRUE(view.backButton()->isVisible()); // it keeps its place
    EXPECT_EQ(primaryOnWelcome.right() + 1, 560 - 28);
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Next"));

    // A click where Back sits does nothing.
    QTest::mouseClick(view.backButton(), Qt::LeftButton);
    EXPECT_EQ(model->step(), Step::welcome);

    model->advance();
    EXPECT_FALSE(view.backButton()->isHiddenInPlace());
    EXPECT_TRUE(view.backButton()->isEnabled());
    EXPECT_EQ(view.backButton()->geometry(), backOnWelcome);
    EXPECT_EQ(view.primaryButton()->geometry().right(), primaryOnWelcome.right());
    QTest::mouseClick(view.backButton(), Qt::LeftButton);
    EXPECT_EQ(model->step(), Step::welcome);
    EXPECT_FALSE(model->goingForward());
}

TEST_F(OnboardingViewTest, ReturnAdvancesAndThePageDotsFollow)
{
    auto model = makeModel();
    OnboardingView view(*model, Appearance::light(), {});
    view.show();
    for (int expected = 1; expected < 5; ++expected) {
        pressReturn(&view);
        EXPECT_EQ(int(model->step()), expected);
        EXPECT_EQ(view.pageDots()->current(), expected);
        EXPECT_EQ(view.pageDots()->accessibleName(), QStringLiteral("Step %1 of 5").arg(expected + 1));
        EXPECT_TRUE(view.isTransitioning());
        view.settle();
        EXPECT_FALSE(view.isTransitioning());
    }
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Get Started"));
}

TEST_F(OnboardingViewTest, ReturnOnTheLastScreenClosesTheWindowAndCompletesOnce)
{
    int finished = 0;
    OnboardingWindowController controller(makeModel(Step::ready), [&] { ++finished; });
    controller.present();
    ASSERT_TRUE(controller.window()->isVisible());
    EXPECT_FALSE(completedFlag());
    pressReturn(controller.view());
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_TRUE(completedFlag());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(controller.model().isPolling());
}

TEST_F(OnboardingViewTest, EscapeAndTheWindowManagerCompleteItJustAsFinishingDoes)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "window manager");
        UserDefaults().remove(QString::fromLatin1(Settings::hasCompletedOnboardingKey));
        int finished = 0;
        OnboardingWindowController controller(makeModel(Step::summon), [&] { ++finished; });
        controller.present();
        if (escape)
            QTest::keyClick(controller.view(), Qt::Key_Escape);
        else
            controller.window()->close();
        EXPECT_FALSE(controller.window()->isVisible());
        EXPECT_TRUE(completedFlag());
        EXPECT_EQ(finished, 1);
        controller.window()->close(); // a second close completes again but finishes nothing more
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(OnboardingViewTest, AShortcutPressedEarlierShowsItsDoneStateOnArrival)
{
    auto model = makeModel();
    OnboardingView view(*model, Appearance::light(), {});
    view.show();
    NotificationHub::shared().postPanelSummoned();
    model->advance();
    auto* hint = qobject_cast<ShortcutHint*>(view.page()->controls());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->pressed());
    EXPECT_EQ(hint->currentText(), QStringLiteral("That is the whole app."));
    auto* art = qobject_cast<SummonArt*>(view.page()->hero());
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(art->pressed());
}

TEST_F(OnboardingViewTest, PressingTheShortcutOnTheSummonScreenSwapsTheHint)
{
    auto model = makeModel(Step::summon);
    OnboardingView view(*model, Appearance::light(), {});
    view.show();
    auto* hint = qobject_cast<ShortcutHint*>(view.page()->controls());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->currentText(), QStringLiteral("Try it now — press it."));
    NotificationHub::shared().postPanelSummoned();
    EXPECT_EQ(hint->currentText(), QStringLiteral("That is the whole app."));
    EXPECT_TRUE(qobject_cast<SummonArt*>(view.page()->hero())->pressed());
}

// Fixed: with the shortcut held by another program the summon screen still said "Try it now — press it."
// and nothing happened. It now says the shortcut is taken and offers to record another.
TEST_F(OnboardingViewTest, AShortcutAnotherAppHoldsIsSaidOnTheSummonScreenWithAnOfferToRecordAnother)
{
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        auto model = makeModel(Step::summon);
        model->setShortcutTaken(true);
        int recorded = 0;
        model->recordShortcut = [&] { ++recorded; };
        OnboardingView view(*model, appearance, {});
        view.show();
        view.settle();
        auto* hint = view.page()->controls()->findChild<ShortcutHint*>();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->currentText(), QStringLiteral("Another app already uses Super+Shift+V, so it does not open Tavrix."));
        OnboardingButton* record = view.page()->recordButton();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->text(), QStringLiteral("Record Another Shortcut…"));
        EXPECT_TRUE(record->isVisible());
        EXPECT_LE(view.page()->controls()->geometry().bottom(), view.page()->height()); // above the footer
        record->click();
        EXPECT_EQ(recorded, 1);
        ViewTesting::dump(view.grab().toImage(), "onboarding", QStringLiteral("summon-taken-%1").arg(appearance.isDark ? "dark" : "light"));
    }
}

// The paste row says what this session does when an item is chosen: where Tavrix types, that there is
// nothing to allow; where it cannot, that it copies and why, with a button that explains more.
TEST_F(OnboardingViewTest, PasteRowSaysWhatThisSessionDoesWhenAnItemIsChosen)
{
    using Access = Accessibility::Access;
    const struct {
        Access access;
        const char* compositor;
        const char* title;
        const char* detailHas;
        bool pastes;
        const char* button; // where the row has one
    } cases[] = {
        {Access::granted, "", "Tavrix pastes for you", "Nothing to allow", true, ""},
        {Access::waylandKeyboard, "sway", "Tavrix pastes for you", "with nothing to allow", true, ""},
        {Access::wayland, "gnome-shell", "Tavrix copies, you paste", "lets no app type", false, "Details…"},
        {Access::wayland, "kwin_wayland", "Tavrix copies, you paste", "installed app entry", false, "Details…"},
        {Access::noXTest, "", "Tavrix copies, you paste", "no XTEST", false, "Details…"},
        {Access::otherDisplay, "", "Tavrix copies, you paste", "no desktop here", false, "Details…"},
        // The desktop's own dialog asks the user (GNOME, through its portal): the row's button shows it.
        {Access::portal, "gnome-shell", "Let Tavrix paste for you", "asks you once", false, "Allow…"},
        {Access::portalRefused, "gnome-shell", "Tavrix copies, you paste", "You didn't let Tavrix type", false, "Allow…"},
        {Access::portalGranted, "gnome-shell", "Tavrix pastes for you", "You let Tavrix type", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detailHas);
        accessibility->value = c.access;
        auto model = makeModel(Step::ready);
        model->setCompositor(QString::fromLatin1(c.compositor));
        int explained = 0;
        OnboardingView view(*model, Appearance::light(), [&] { ++explained; });
        view.show();
        auto* controls = qobject_cast<ReadyControls*>(view.page()->controls());
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ(controls->pasteRow()->title(), QString::fromUtf8(c.title));
        EXPECT_TRUE(controls->pasteRow()->detail().contains(QLatin1String(c.detailHas)))
            << controls->pasteRow()->detail().toStdString();
        EXPECT_FALSE(controls->pasteRow()->detail().contains(QLatin1String("Allowed")));
        // Where it types, it says which keys (a terminal gets its own, xterm none) and that the earlier
        // clipboard comes back.
        EXPECT_EQ(controls->pasteRow()->detail().contains(
                      QLatin1String("(Ctrl+Shift+V in a terminal, nothing in xterm), then puts back what you had copied.")),
            c.pastes) << controls->pasteRow()->detail().toStdString();
        EXPECT_EQ(controls->pasteRow()->done(), c.pastes);
        EXPECT_EQ(controls->allowButton() != nullptr, !c.pastes);
        EXPECT_FALSE(controls->loginRow()->done());
        if (c.access == Access::portal || c.access == Access::portalRefused || c.access == Access::portalGranted) {
            view.resize(view.sizeHint());
            view.settle();
            ViewTesting::dump(view.grab().toImage(), QStringLiteral("onboarding"),
                QStringLiteral("ready-paste-portal-%1").arg(int(c.access)));
        }
        if (!c.pastes) {
            EXPECT_EQ(controls->allowButton()->text(), QString::fromUtf8(c.button));
            QTest::mouseClick(controls->allowButton(), Qt::LeftButton);
            EXPECT_EQ(explained, 1);
        }
    }
}

// The last screen shows where Tavrix is found again: the panel's tray at the panel's edge, or, on a
// desktop without a tray, the app launcher, and words that say how to get back in.
TEST_F(OnboardingViewTest, TheLastScreenShowsWhereTavrixIsFoundAgainOnThisDesktop)
{
    // Fixed: a program run from its build folder was sent to an app menu that does not list it.
    EXPECT_TRUE(OnboardingPage::readyBody(TrayPlace::none).contains("open Tavrix again from your app menu"));
    const QString built = OnboardingPage::readyBody(TrayPlace::none, QString("/home/me/tavrix/build/tavrix"));
    EXPECT_TRUE(built.contains("run “/home/me/tavrix/build/tavrix” again in a terminal.")) << built.toStdString();
    EXPECT_FALSE(built.contains("app menu")) << built.toStdString();

    EXPECT_EQ(TrayPlaces::forDesktop("GNOME"), TrayPlace::topPanel);
    EXPECT_EQ(TrayPlaces::forDesktop("ubuntu:GNOME"), TrayPlace::topPanel);
    EXPECT_EQ(TrayPlaces::forDesktop("XFCE"), TrayPlace::topPanel);
    EXPECT_EQ(TrayPlaces::forDesktop("KDE"), TrayPlace::bottomPanel);
    EXPECT_EQ(TrayPlaces::forDesktop("sway"), TrayPlace::topPanel); // its default config's bar
    EXPECT_EQ(TrayPlaces::forDesktop("i3"), TrayPlace::bottomPanel);
    EXPECT_EQ(TrayPlaces::forDesktop(""), TrayPlace::bottomPanel);

    const struct {
        TrayPlace place;
        const char* name;
    } places[] = {{TrayPlace::topPanel, "top"}, {TrayPlace::bottomPanel, "bottom"}, {TrayPlace::none, "none"}};
    for (const auto& c : places) {
        SCOPED_TRACE(c.name);
        auto model = makeModel(Step::ready);
        model->setTrayPlace(c.place);
        OnboardingView view(*model, Appearance::light(), {});
        view.resize(view.sizeHint());
        view.show();
        view.settle();
        const QString body = view.page()->body()->text();
        EXPECT_EQ(body.contains("system tray."), c.place != TrayPlace::none);
        EXPECT_EQ(body.contains(" again"), c.place == TrayPlace::none);
        const QWidget* last = view.page()->controls();
        EXPECT_LE(last->geometry().bottom(), view.page()->height() - OnboardingPage::minimumSpacer);

        const QImage image = view.grab().toImage();
        ViewTesting::dump(image, QStringLiteral("onboarding"), QStringLiteral("ready-tray-%1").arg(c.name));
        const QWidget* hero = view.page()->hero();
        const QRectF frame(QPointF(hero->x() + hero->width() / 2.0 - MenuBarArt::width / 2,
                                   hero->y() + hero->height() / 2.0 - MenuBarArt::height / 2),
                           QSizeF(MenuBarArt::width, MenuBarArt::height));
        // The panel is dark along its edge and the desktop light elsewhere; without a tray there is none.
        const QColor topStrip = image.pixelColor(QPoint(int(frame.left() + 150), int(frame.top() + 4)));
        const QColor bottomStrip = image.pixelColor(QPoint(int(frame.left() + 150), int(frame.bottom() - 4)));
        EXPECT_EQ(topStrip.lightness() < 80, c.place == TrayPlace::topPanel);
        EXPECT_EQ(bottomStrip.lightness() < 80, c.place == TrayPlace::bottomPanel);
        // Tavrix's own part is lit with the accent: bluer than the panel or the launcher around it.
        const QPoint item = MenuBarArt::tavrixItem(c.place, frame).center().toPoint() + QPoint(8, 0);
        const QColor lit = image.pixelColor(item);
        EXPECT_GT(lit.blue() - lit.red(), 20) << lit.name().toStdString();
    }
}

TEST_F(OnboardingViewTest, LoginSwitchShowsTheRealStateAfterAFailedChange)
{
    loginItem->failures = 2;
    auto model = makeModel(Step::ready);
    OnboardingView view(*model, Appearance::light(), {});
    view.show();
    auto* controls = qobject_cast<ReadyControls*>(view.page()->controls());
    ASSERT_NE(controls, nullptr);
    ToggleSwitch* toggle = controls->loginSwitch();
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(loginItem->calls, (QList<bool>{true, false}));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(model->launchAtLogin());

    QTest::mouseClick(toggle, Qt::LeftButton); // no failures left: it turns on
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(loginItem->entryPresent);
}

TEST_F(OnboardingViewTest, ScreensCrossFadeWithoutSlidingUnderReduceMotion)
{
    for (bool reduceMotion : {false, true}) {
        Appearance appearance = Appearance::light();
        appearance.reduceMotion = reduceMotion;
        auto model = makeModel();
        OnboardingView view(*model, appearance, {});
        view.show();
        model->advance();
        EXPECT_EQ(view.page()->x(), reduceMotion ? 0 : 560); // going forward: in from the trailing edge
        model->back();
        EXPECT_EQ(view.page()->x(), reduceMotion ? 0 : -560);
        view.settle();
        EXPECT_EQ(view.page()->x(), 0);
    }
}

TEST(OnboardingWindowControllerTest, WindowIsCentredWithHalvesRoundedAwayFromZero)
{
    const struct {
        QRectF visible;
        QPoint origin;
    } cases[] = {
        {QRectF(0, 0, 1920, 1080), QPoint(680, 257)},
        {QRectF(0, 0, 1921, 1081), QPoint(681, 258)},
        {QRectF(1920, 24, 2560, 1416), QPoint(2920, 449)},
        {QRectF(-1281, 0, 1281, 1024), QPoint(-921, 229)}, // -920.5 rounds away from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnboardingWindowController::centredOrigin(c.visible), c.origin);
}

TEST_F(OnboardingViewTest, WelcomeShowsTheBundledIconAt148Points)
{
    const QImage icon = AppIcon::image(148);
    ASSERT_EQ(icon.size(), QSize(148, 148));
    EXPECT_EQ(qAlpha(icon.pixel(74, 20)), 255);
    EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0); // a rounded tile, not a square

    auto model = makeModel();
    OnboardingView view(*model, Appearance::light(), {});
    view.show();
    view.settle();
    const QImage image = view.grab().toImage();
    // The tile's blue fills the picture's area around its centre, 74 points either side.
    const QPoint centre(280, int(OnboardingPage::heroTop + OnboardingPage::heroHeight / 2));
    const QColor inside = image.pixelColor(centre + QPoint(-52, 0));
    EXPECT_GT(inside.blue() - inside.red(), 80);
    const QColor outside = image.pixelColor(centre + QPoint(-90, 0));
    EXPECT_LT(outside.blue() - outside.red(), 40);
}

TEST_F(OnboardingViewTest, ASwitchToDarkRedrawsTheScreenInPlaceWithoutReplayingIt)
{
    auto model = makeModel(Step::privacy);
    OnboardingView view(*model, Appearance::light(), {});
    view.show();
    view.settle();
    const QColor lightFooter = view.grab().toImage().pixelColor(280, 540);
    view.setAppearance(Appearance::dark());
    EXPECT_FALSE(view.isTransitioning());
    EXPECT_EQ(view.page()->step(), Step::privacy);
    EXPECT_EQ(view.page()->x(), 0);
    const QColor darkFooter = view.grab().toImage().pixelColor(280, 540);
    EXPECT_LT(darkFooter.lightness(), lightFooter.lightness() - 100);
}

// Tab reaches every control of the screen and the footer, and Space or Return there acts on that control
// alone (Return on the switch excepted); Return elsewhere presses the primary button.
// Fixed: the filled Next and Get Started buttons drew their ring in the half-clear accent over the accent:
// no ring anyone could see. Every stop, of every button style, now changes a ring's worth of its pixels
// by at least 3:1 against the same pixels unfocused.
TEST_F(OnboardingViewTest, EveryFocusStopShowsARingOfContrastInLightAndDark)
{
    accessibility->value = Accessibility::Access::wayland; // the paste row has a small button
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        for (Step step : {Step::summon, Step::ready}) {
            auto model = makeModel(step);
            OnboardingView view(*model, appearance, {});
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
            view.settle();
            QList<QWidget*> stops{view.backButton(), view.primaryButton()};
            if (auto* controls = qobject_cast<ReadyControls*>(view.page()->controls()))
                stops << controls->allowButton() << controls->loginSwitch();
            for (QWidget* stop : stops) {
                const QString name = QStringLiteral("%1-%2-%3").arg(appearance.isDark ? "dark" : "light", stepName(step),
                    qobject_cast<QAbstractButton*>(stop) ? qobject_cast<QAbstractButton*>(stop)->text() : stop->metaObject()->className());
                SCOPED_TRACE(name.toStdString());
                const QRect place(stop->mapTo(&view, QPoint()), stop->size());
                stop->setFocus();
                const QImage ringed = view.grab(place).toImage();
                view.setFocus();
                const QImage plain = view.grab(place).toImage();
                ViewTesting::dump(ringed, "onboarding-focus", name);
                // About a line of pixels all around the control (its rounded corners cut some off).
                EXPECT_GE(ViewTesting::focusIndicatorPixels(ringed, plain), 3 * (place.width() + place.height()) / 2);
            }
        }
    }
}

TEST_F(OnboardingViewTest, TabReachesEveryControlAndKeysActOnTheFocusedControlOnly)
{
    accessibility->value = Accessibility::Access::wayland; // the paste row has a button
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        auto model = makeModel(Step::ready);
        int explained = 0;
        OnboardingView view(*model, Appearance::light(), [&] { ++explained; });
        int finished = 0;
        model->onFinish = [&] { ++finished; };
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.settle();
        view.setFocus();
        auto* controls = qobject_cast<ReadyControls*>(view.page()->controls());
        ASSERT_NE(controls, nullptr);

        QList<QWidget*> stops;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (stops.contains(focused))
                break;
            stops << focused;
        }
        const QList<QWidget*> expected{view.backButton(), view.primaryButton(), controls->allowButton(),
                                       controls->loginSwitch()};
        for (QWidget* control : expected)
            EXPECT_TRUE(stops.contains(control)) << control->metaObject()->className();
        EXPECT_EQ(stops.size(), expected.size()); // the card itself is no stop

        // The screen's controls are found afresh each time: Back rebuilds the screen.
        const auto stopAt = [&](int index) -> QWidget* {
            auto* ready = qobject_cast<ReadyControls*>(view.page()->controls());
            const QList<QWidget*> all{view.backButton(), view.primaryButton(), ready->allowButton(),
                                      ready->loginSwitch()};
            return all[index];
        };
        for (int index = 0; index < 4; ++index) {
            QWidget* stop = stopAt(index);
            SCOPED_TRACE(stop->metaObject()->className());
            stop->setFocus();
            controls = qobject_cast<ReadyControls*>(view.page()->controls());
            const bool wasOn = controls->loginSwitch()->isChecked();
            QTest::keyClick(stop, key);
            // Return on the login switch is the card's, Get Started's: it never turns the switch on.
            const bool returnOnSwitch = index == 3 && key == Qt::Key_Return;
            EXPECT_EQ(finished, index == 1 || returnOnSwitch ? 1 : 0);
            EXPECT_EQ(model->step(), index == 0 ? Step::privacy : Step::ready);
            EXPECT_EQ(explained, index == 2 ? 1 : 0);
            if (model->step() != Step::ready) {
                model->advance();
                view.settle();
            }
            controls = qobject_cast<ReadyControls*>(view.page()->controls());
            EXPECT_EQ(controls->loginSwitch()->isChecked(), index == 3 && !returnOnSwitch ? !wasOn : wasOn);
            finished = 0;
            explained = 0;
        }
        // With the card itself focused, Return is the primary button's.
        view.setFocus();
        pressReturn(&view);
        EXPECT_EQ(finished, 1);
    }
}
