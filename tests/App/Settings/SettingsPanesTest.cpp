/*
 * Checks what the General, About and Privacy panes show and store. The wording tests run tables of
 * cases through the panes' static functions; the rest build a pane, or the whole window, on
 * SettingsFixture's objects. Such a test changes the settings or a fake, often makes the pane look
 * again by emitting applicationStateChanged by hand, and reads its rows and switches. The fake
 * delegate counts how often the shortcut grab was released (suspended) and taken again (applied),
 * so the exact numbers matter.
 */
#include "App/Settings/SettingsFixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QToolButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "App/Settings/AboutSettings.h"
#include "App/Settings/ExcludedAppList.h"
#include "App/Settings/GeneralSettings.h"
#include "Platform/SessionSummary.h"
#include "Support/ViewTesting.h"
#include "App/Onboarding/ToggleSwitch.h"
#include "App/Settings/PrivacySettings.h"
#include "Store/DefaultExclusions.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/ShortcutRecorder.h"
#include "Support/QtPrinters.h"

namespace {

using SystemColor = SettingsStyle::SystemColor;
// The native scan code of Space: evdev code 57 plus the X11 offset of 8, so 65. The tests that
// send it expect the stored key code 49.
constexpr quint32 scanSpace = 57 + 8;

// Registration is looked at before the shortcut itself: the default reads as the default only when
// it is registered, and gets the conflict text otherwise.
TEST(GeneralSettingsTest, TheShortcutDescriptionSaysWhatIsTrueOfTheShortcut)
{
    const Shortcut ctrlAltSpace{49, Shortcut::control | Shortcut::option};
    // Key 9 with command, shift and option shares the default's key but adds option, so comparing
    // key codes alone would wrongly call it the default.
    const struct {
        const char* name;
        Shortcut shortcut;
        bool registered;
        const char* text;
    } cases[] = {
        {"taken", ctrlAltSpace, false, "Another app already uses this shortcut, so it does not open Tavrix. Click it to record another."},
        {"the default, taken", Shortcut::defaultShortcut(), false,
            "Another app already uses this shortcut, so it does not open Tavrix. Click it to record another."},
        {"the default", Shortcut::defaultShortcut(), true,
            "Super+Shift+V is the default. Pick another if your desktop uses it for something else."},
        {"the default's key with more modifiers", Shortcut{9, Shortcut::command | Shortcut::shift | Shortcut::option},
            true, "Press this anywhere to search what you have copied."},
        {"another", ctrlAltSpace, true, "Press this anywhere to search what you have copied."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneralSettings::shortcutDescription(c.shortcut, c.registered), c.text) << c.name;
}

// Where the desktop binds the shortcut, or nothing can: what the desktop made of it, or how to bind it
// there, never another program's conflict.
TEST(GeneralSettingsTest, TheShortcutDescriptionSaysHowThisDesktopBindsIt)
{
    using Route = HotKeyBinding::Route;
    using State = HotKeyBinding::State;
    const QString desktopSettings = "This desktop doesn't let apps set a shortcut. In its keyboard settings, add one "
                                    "that runs “tavrix --open”.";
    // A binding may leave out its trailing fields: a bound state without a third value has no key
    // names, which selects the text that names none.
    const struct {
        const char* name;
        HotKeyBinding binding;
        QString compositor;
        QString text;
        bool attention;
    } cases[] = {
        {"nothing binds it, sway", {Route::none}, "sway",
            desktopSettings + " For sway, add to its config: bindsym $mod+Shift+v exec tavrix --open", true},
        {"nothing binds it, another compositor", {Route::none}, "labwc", desktopSettings, true},
        {"nothing binds it, unknown", {Route::none}, "", desktopSettings, true},
        {"the desktop is asked", {Route::desktop, State::asking}, "KDE",
            "Your desktop sets this shortcut for Tavrix; it may ask you to confirm it.", false},
        {"the desktop bound it", {Route::desktop, State::bound, "Meta+Shift+V"}, "KDE",
            "Your desktop set it as Meta+Shift+V. Change it in the desktop's shortcut settings.", false},
        {"the desktop bound it silently", {Route::desktop, State::bound}, "KDE",
            "Your desktop set this shortcut for Tavrix. Change it in the desktop's shortcut settings.", false},
        {"KDE bound nothing", {Route::desktop, State::refused}, "KDE",
            "Your desktop didn't set this shortcut. In System Settings > Shortcuts, search for Tavrix and give "
            "“Open Tavrix” a shortcut, or add a custom shortcut there that runs “tavrix --open”.", true},
        {"KWin bound nothing", {Route::desktop, State::refused}, "kwin_wayland",
            "Your desktop didn't set this shortcut. In System Settings > Shortcuts, search for Tavrix and give "
            "“Open Tavrix” a shortcut, or add a custom shortcut there that runs “tavrix --open”.", true},
        {"KDE answered with no keys", {Route::desktop, State::unset}, "KDE",
            "Your desktop left this shortcut without keys. In System Settings > Shortcuts, search for Tavrix and "
            "give “Open Tavrix” a shortcut, or add a custom shortcut there that runs “tavrix --open”.", true},
        {"removed in the desktop's settings", {Route::desktop, State::removed}, "GNOME",
            "This shortcut was removed in the desktop's settings. Add one in the desktop's settings that runs "
            "“tavrix --open”.", true},
        {"another desktop refused", {Route::desktop, State::refused}, "Hyprland",
            "Your desktop didn't set this shortcut. Add one in the desktop's settings that runs “tavrix --open”.", true},
    };
    for (const auto& c : cases) {
        // A failed registration there is the platform's doing: never "Another app already uses this".
        EXPECT_EQ(GeneralSettings::shortcutDescription(Shortcut::defaultShortcut(), false, c.binding, c.compositor), c.text)
            << c.name;
        // Registration is passed as false for every row, so the binding alone decides: asking and
        // bound raise no alarm, while none, refused, unset and removed do.
        EXPECT_EQ(GeneralSettings::shortcutNeedsAttention(false, c.binding), c.attention) << c.name;
    }
    // The sway line is derived from the shortcut: the default gave $mod+Shift+v, while control,
    // option and key 49 must give Ctrl, Mod1 and space.
    const Shortcut ctrlAltSpace{49, Shortcut::control | Shortcut::option};
    EXPECT_TRUE(GeneralSettings::shortcutDescription(ctrlAltSpace, false, {Route::none}, "sway")
                    .endsWith("bindsym Ctrl+Mod1+space exec tavrix --open"));
}

// Two flags make four cases, and the pause wins: with capture paused and pasting impossible, the
// text speaks of the pause alone. Pasting decides only while capture runs.
TEST(AboutSettingsTest, TheVerdictTestsThePauseFirst)
{
    const struct {
        bool paused;
        bool trusted;
        AboutSettings::Verdict verdict;
    } cases[] = {
        {true, true, {"Needs attention", "exclamationmark.triangle.fill", SystemColor::orange,
                      "Capture is paused — nothing is being recorded."}},
        {true, false, {"Needs attention", "exclamationmark.triangle.fill", SystemColor::orange,
                       "Capture is paused — nothing is being recorded."}},
        {false, true, {"All checks passed", "checkmark.circle.fill", SystemColor::green,
                       "Capturing, and able to paste for you."}},
        {false, false, {"Needs attention", "exclamationmark.triangle.fill", SystemColor::orange,
                        "Pasting into other windows is not possible on this display, so choosing an item copies instead of pasting."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AboutSettings::verdict(c.paused, c.trusted), c.verdict) << c.paused << c.trusted;
    }
}

TEST(AboutSettingsTest, TheVersionFallsBackToItsDefaults)
{
    EXPECT_EQ(AboutSettings::version("", ""), "1.0 (1)");
    EXPECT_EQ(AboutSettings::version("2.4", "317"), "2.4 (317)");
    EXPECT_EQ(AboutSettings::version(), "1.0 (1)");
}

using SettingsPanesTest = SettingsFixture;

// The pane works on the fixture's settings and the same shared accessibility fake, so a change to
// either shows after the next activation, without building the pane again.
TEST_F(SettingsPanesTest, TheAboutPaneReadsPauseAndPastingAgainWhenTheApplicationBecomesActive)
{
    AboutSettings about(true, false, *settings, accessibility);
    about.show();
    EXPECT_EQ(about.healthRow()->title(), "All checks passed");
    settings->pause(std::nullopt);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(about.healthRow()->title(), "Needs attention");
    EXPECT_EQ(about.healthDetail(), "Capture is paused — nothing is being recorded.");
    // The pause has to end first. It outranks pasting, so with it in place the title would be
    // "Needs attention" whatever the access says.
    settings->setPausedUntil(std::nullopt);
    accessibility->value = Accessibility::Access::wayland;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(about.healthRow()->title(), "Needs attention");
}

// The flag is cleared before the pane is built, because no recording takes place here: the row,
// the recorder and the tint must show the conflict from the start.
TEST_F(SettingsPanesTest, ALaunchRegistrationThatFailedShowsAsTheConflict)
{
    delegate->registered = false;
    GeneralSettings general(*settings, delegate.get(), accessibility);
    EXPECT_FALSE(general.shortcutRegistered());
    EXPECT_TRUE(general.recorder()->conflict());
    EXPECT_EQ(general.shortcutRow()->description(), "Another app already uses this shortcut, so it does not open Tavrix. Click it to record another.");
    EXPECT_EQ(general.shortcutRow()->tint(), SettingsStyle::system(SystemColor::orange, general.palette()));
    EXPECT_EQ(delegate->applied, 0) << "building the pane registers nothing";
}

// One pane goes through three stages: asked, bound, then a route that binds nothing. The test
// never refreshes it by hand, so each new text must come from the delegate's answer.
TEST_F(SettingsPanesTest, TheShortcutRowFollowsTheDesktopsAnswer)
{
    delegate->binding = {HotKeyBinding::Route::desktop, HotKeyBinding::State::asking};
    GeneralSettings general(*settings, delegate.get(), accessibility);
    EXPECT_FALSE(general.recorder()->conflict());
    EXPECT_EQ(general.shortcutRow()->tint(), std::nullopt);
    delegate->answer({HotKeyBinding::Route::desktop, HotKeyBinding::State::bound, "Meta+Shift+V"});
    EXPECT_EQ(general.shortcutRow()->description(),
        "Your desktop set it as Meta+Shift+V. Change it in the desktop's shortcut settings.");
    // The desktop turns out to bind nothing: a failed registration is no conflict of the recorder's.
    delegate->registered = false;
    delegate->answer({HotKeyBinding::Route::none});
    // The tint below is orange although there is no conflict: the user has to bind the shortcut by
    // hand, but no rival program holds it.
    EXPECT_FALSE(general.recorder()->conflict());
    EXPECT_TRUE(general.shortcutRow()->description().value_or("").contains("tavrix --open"));
    EXPECT_EQ(general.shortcutRow()->tint(), SettingsStyle::system(SystemColor::orange, general.palette()));
}

// One pane goes through three recordings, so the counters run on: applied reaches 1, 2 and 3. A
// click starts recording and releases the grab; a finished or cancelled recording applies the
// shortcut again.
TEST_F(SettingsPanesTest, RecordingReleasesTheGrabAndStoresAndGrabsOnlyAChange)
{
    GeneralSettings general(*settings, delegate.get(), accessibility);
    general.show();
    QSignalSpy changes(settings.get(), &Settings::didChange);
    ShortcutRecorder* recorder = general.recorder();

    // The same shortcut again: nothing stored, the grab given back.
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_EQ(delegate->suspended, 1);
    // Built by hand because QTest::keyClick sends no native scan code. V is evdev code 47, so with
    // the X11 offset it arrives as 55.
    QKeyEvent same(QEvent::KeyPress, Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier, 47 + 8, 0, 0);
    QApplication::sendEvent(recorder, &same);
    EXPECT_EQ(changes.count(), 0);
    // Applied although nothing changed: the click gave up the grab, and without this call the
    // shortcut would stay dead.
    EXPECT_EQ(delegate->applied, 1);
    // The default was never stored, and recording it again must not turn it into a stored choice.
    EXPECT_FALSE(settings->defaults().storedContains("shortcutKeyCode"));

    // A new one that another client holds: stored all the same, shown as taken.
    delegate->registers = false;
    QTest::mouseClick(recorder, Qt::LeftButton);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, scanSpace, 0, 0);
    QApplication::sendEvent(recorder, &press);
    EXPECT_EQ(delegate->suspended, 2);
    EXPECT_EQ(delegate->applied, 2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(settings->panelShortcut(), (Shortcut{49, Shortcut::control | Shortcut::option}));
    // The refusal comes from delegate->registers, cleared above. The choice is stored anyway, so a
    // failed grab does not lose what the user recorded.
    EXPECT_FALSE(general.shortcutRegistered());
    EXPECT_TRUE(recorder->conflict());

    // Cancelled: the grab is tried again and its real answer shown.
    delegate->registers = true;
    QTest::mouseClick(recorder, Qt::LeftButton);
    // Escape is evdev code 1, sent as 9. It ends the recording and is not itself taken as a
    // shortcut.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 1 + 8, 0, 0);
    QApplication::sendEvent(recorder, &escape);
    EXPECT_EQ(delegate->applied, 3);
    EXPECT_TRUE(general.shortcutRegistered());
    // Ctrl+Alt+Space from the second recording is still the stored shortcut, so the row shows the
    // text for one other than the default.
    EXPECT_EQ(general.shortcutRow()->description(), "Press this anywhere to search what you have copied.");
}

// The first pass closes the window, the second moves to another pane. Both leave a recording
// unfinished, and the grab must come back exactly once each time.
TEST_F(SettingsPanesTest, ClosingTheWindowOrSwitchingPanesWhileRecordingGivesTheGrabBack)
{
    SettingsWindow& w = openWindow();
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close);
        // Closing left the window object alive, so the second pass shows the same one again.
        if (!w.isVisible())
            w.show();
        w.selectPane(SettingsPane::general);
        auto* general = dynamic_cast<GeneralSettings*>(w.currentPane());
        ASSERT_NE(general, nullptr);
        // Taken afresh in each pass, so the check below counts only the calls made after recording
        // starts.
        const int applied = delegate->applied;
        QTest::mouseClick(general->recorder(), Qt::LeftButton);
        ASSERT_TRUE(general->recorder()->isRecording());
        if (close)
            w.close();
        else
            w.selectPane(SettingsPane::about);
        EXPECT_EQ(delegate->applied, applied + 1);
    }
    EXPECT_EQ(delegate->suspended, 2);
    EXPECT_FALSE(settings->defaults().storedContains("shortcutKeyCode"));
}

// The pane got a bare pointer to the delegate, which is destroyed while the pane lives on.
// Recording must then work without it: the shortcut is stored, and the registered flag keeps the
// value it had.
TEST_F(SettingsPanesTest, WithTheDelegateGoneARecordedShortcutIsStoredAndShownAsHad)
{
    auto general = std::make_unique<GeneralSettings>(*settings, delegate.get(), accessibility);
    general->show();
    delegate.reset();
    QTest::mouseClick(general->recorder(), Qt::LeftButton);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, scanSpace, 0, 0);
    QApplication::sendEvent(general->recorder(), &press);
    EXPECT_TRUE(general->shortcutRegistered());
    EXPECT_EQ(settings->panelShortcut(), (Shortcut{49, Shortcut::control | Shortcut::option}));
}

// The fake allows pasting until a test sets its value, so the pane starts without the Allow
// button. The same pane then meets three refusals in turn.
TEST_F(SettingsPanesTest, PastingShowsAllowedOrTheExplainerButton)
{
    GeneralSettings trusted(*settings, delegate.get(), accessibility);
    trusted.show();
    EXPECT_FALSE(trusted.allowButton()->isVisible());
    EXPECT_EQ(trusted.pasteRow()->description(), "Choosing an item pastes it straight into whatever you were typing in.");

    // Where it cannot type, each session says why, and Allow… goes to the delegate (which shows the
    // desktop's own dialog where there is one, else the explainer).
    const struct {
        Accessibility::Access access;
        const char* description;
    } cases[] = {
        {Accessibility::Access::noXTest, "On this display, choosing an item copies it and you press Ctrl+V yourself (Ctrl+Shift+V in a terminal)."},
        {Accessibility::Access::portal, "The desktop asks you once whether Tavrix may type. Until then, choosing an "
                                        "item copies it and you press Ctrl+V (Ctrl+Shift+V in a terminal)."},
        {Accessibility::Access::portalRefused, "You didn't let Tavrix type, so choosing an item copies it and you press "
                                               "Ctrl+V yourself (Ctrl+Shift+V in a terminal). Allow… asks again."},
    };
    int requests = 0;
    for (const auto& c : cases) {
        accessibility->value = c.access;
        // Setting the fake tells the pane nothing; the activation makes it read the access again.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_TRUE(trusted.allowButton()->isVisible()) << c.description;
        EXPECT_EQ(trusted.pasteRow()->description(), QString::fromUtf8(c.description));
        QCoreApplication::processEvents(); // the layout takes the new description's height
        trusted.resize(trusted.sizeHint().expandedTo(QSize(500, 400)));
        ViewTesting::dump(trusted.grab().toImage(), "settings", QStringLiteral("general-paste-%1").arg(int(c.access)));
        QTest::mouseClick(trusted.allowButton(), Qt::LeftButton);
        // The count rises before it is compared: 1, 2, 3, so each click must make exactly one
        // request.
        EXPECT_EQ(delegate->accessibilityRequests, ++requests);
    }
    accessibility->value = Accessibility::Access::portalGranted;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(trusted.allowButton()->isVisible());
}

// The desktop's answer comes while the pane is open: the pane says it at once. A desktop whose portal
// keeps no permission (RemoteDesktop 1) says it asks at each start; one whose backend failed says what
// failed, never that the user refused.
TEST_F(SettingsPanesTest, ThePasteRowFollowsTheDesktopsAnswerAndSaysWhatFailed)
{
    // Both fields are set before the pane is built, so the first description already has the
    // sentence about asking again at each start.
    accessibility->value = Accessibility::Access::portal;
    accessibility->eachStart = true;
    GeneralSettings general(*settings, delegate.get(), accessibility);
    general.show();
    EXPECT_EQ(general.pasteRow()->description(), "The desktop asks you whether Tavrix may type. Until then, choosing an "
                                                 "item copies it and you press Ctrl+V (Ctrl+Shift+V in a terminal). This desktop keeps no permission, "
                                                 "so it asks again each time Tavrix starts.");
    accessibility->value = Accessibility::Access::portalFailed;
    accessibility->failed = "the desktop could not start the session";
    // The application's state does not change here, so the row must follow the delegate's signal
    // alone. The reason is set beforehand because the row repeats it in parentheses.
    Q_EMIT delegate->accessibilityChanged();
    EXPECT_EQ(general.pasteRow()->description(), "The desktop couldn't start typing for Tavrix (the desktop could not "
                                                 "start the session), so choosing an item copies it and you press Ctrl+V "
                                                 "yourself (Ctrl+Shift+V in a terminal). Allow… tries again.");
    EXPECT_TRUE(general.allowButton()->isVisible());
    accessibility->value = Accessibility::Access::portalGranted;
    Q_EMIT delegate->accessibilityChanged();
    EXPECT_FALSE(general.allowButton()->isVisible());
    // eachStart is still true, so the sentence about asking again stays after permission is
    // granted; the failure text in between left it out.
    EXPECT_EQ(general.pasteRow()->description(), "Choosing an item pastes it straight into whatever you were typing in. "
                                                 "This desktop keeps no permission, so it asks again each time Tavrix starts.");
}

// The two Wayland cases differ in one field: sway is gnome plus wlrDataControl, and that offer
// alone must take the row away.
TEST_F(SettingsPanesTest, ADesktopThatKeepsCopiesFromTavrixIsNamed)
{
    SessionSummary::Facts gnome;
    gnome.wayland = true;
    gnome.x11Display = true;
    SessionSummary::Facts sway = gnome;
    sway.offers.wlrDataControl = true;
    const struct {
        const char* label;
        SessionSummary::Facts facts;
        bool shown;
    } cases[] = {{"no data control", gnome, true}, {"data control", sway, false}, {"X11", SessionSummary::Facts{}, false}};
    for (const auto& c : cases) {
        GeneralSettings general(*settings, delegate.get(), accessibility);
        general.setMissedCopies(SessionSummary::missedCopies(c.facts));
        // isVisible() is false for a child of a window not yet shown. Without this call the first
        // case would fail and the other two would pass for nothing.
        general.show();
        EXPECT_EQ(general.captureRow()->isVisible(), c.shown) << c.label;
        if (c.shown) {
            EXPECT_TRUE(general.captureRow()->description().value_or("").contains("copies made in Wayland windows are not recorded")) << c.label;
            general.resize(general.sizeHint().expandedTo(QSize(500, 400)));
            ViewTesting::dump(general.grab().toImage(), "settings", "general-missed-copies");
        }
    }
}

// While the Wayland connection is down, the row says what is not recorded and why; asked again on refresh.
TEST_F(SettingsPanesTest, AConnectionThatIsDownIsSaidInTheCopiesRow)
{
    // Facts is filled by position here, so the values must keep the order of its fields. The last
    // one is the reason the row has to repeat.
    const SessionSummary::Facts down{true, "", {}, true, true, true, 0, PortalRemoteDesktop::Answer::none,
        "the compositor did not answer within 30 s"};
    std::optional<QString> notice = SessionSummary::connectionNotice(down);
    GeneralSettings general(*settings, delegate.get(), accessibility);
    // The pane gets a function that captures notice by reference, so clearing notice later changes
    // the next answer. notice is declared before the pane and therefore outlives it.
    general.setMissedCopies([&] { return notice; });
    general.show();
    ASSERT_TRUE(general.captureRow()->isVisible());
    EXPECT_TRUE(general.captureRow()->description().value_or("").contains("the compositor did not answer within 30 s"));
    general.resize(general.sizeHint().expandedTo(QSize(500, 400)));
    ViewTesting::dump(general.grab().toImage(), "settings", "general-not-connected");
    notice.reset(); // connected
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(general.captureRow()->isVisible());
}

// The switch starts off, which holds only while no entry file is there, so a test that writes one
// must remove it. One click creates the file, the next deletes it.
TEST_F(SettingsPanesTest, TheLoginSwitchShowsTheEntryAndWritesItOnlyWhenFlipped)
{
    GeneralSettings general(*settings, delegate.get(), accessibility);
    general.show();
    EXPECT_FALSE(general.loginToggle()->isChecked());
    QTest::mouseClick(general.loginToggle(), Qt::LeftButton);
    EXPECT_EQ(general.loginState(), LoginItem::State::on());
    EXPECT_TRUE(general.loginToggle()->isChecked());
    EXPECT_TRUE(QFile::exists(LoginItem::userEntryPath()));
    QTest::mouseClick(general.loginToggle(), Qt::LeftButton);
    EXPECT_EQ(general.loginState(), LoginItem::State::off());
    EXPECT_FALSE(QFile::exists(LoginItem::userEntryPath()));
    // Clears the entry away even if a check above failed, since EXPECT does not stop the test.
    QFile::remove(LoginItem::userEntryPath());
}

TEST_F(SettingsPanesTest, AFailedLoginChangeShowsItsMessageUntilThePaneIsRefreshed)
{
    // A file where the autostart folder belongs: the entry cannot be written (also for a test run as root).
    const QString folder = QFileInfo(LoginItem::userEntryPath()).absolutePath();
    // A missing folder passes at once; an existing one is removed, which rmdir does only when it
    // is empty. If it holds something, the test stops before changing it.
    ASSERT_TRUE(!QFileInfo(folder).isDir() || QDir().rmdir(folder)) << "the test's own folder holds nothing";
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    GeneralSettings general(*settings, delegate.get(), accessibility);
    general.show();
    QTest::mouseClick(general.loginToggle(), Qt::LeftButton);
    // The failure is a state of its own beside on and off, and it carries the message. The switch
    // stays unchecked and is disabled.
    EXPECT_EQ(general.loginState().kind(), LoginItem::State::Kind::Unavailable);
    EXPECT_EQ(general.loginRow()->description(), general.loginState().message());
    EXPECT_FALSE(general.loginState().message().isEmpty());
    EXPECT_FALSE(general.loginToggle()->isEnabled());
    EXPECT_FALSE(general.loginToggle()->isChecked());

    // Removing the obstacle does not update the pane; the activation reads the state anew and
    // finds it off.
    QFile::remove(folder);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(general.loginState(), LoginItem::State::off());
    EXPECT_TRUE(general.loginToggle()->isEnabled());
}

// The switch sets a pause without an end, stored as one fixed number. Resuming writes 0 and keeps
// the key, so storedValue still has something to return.
TEST_F(SettingsPanesTest, PausingFromThePrivacyPaneLastsUntilResumed)
{
    PrivacySettings privacy(*settings);
    privacy.show();
    EXPECT_FALSE(privacy.pauseToggle()->isChecked());
    QTest::mouseClick(privacy.pauseToggle(), Qt::LeftButton);
    EXPECT_EQ(settings->defaults().doubleForKey("pausedUntil"), 64092211200.0);
    EXPECT_TRUE(privacy.pauseToggle()->isChecked());
    QTest::mouseClick(privacy.pauseToggle(), Qt::LeftButton);
    EXPECT_EQ(settings->defaults().storedValue("pausedUntil")->toString(), "0");
    EXPECT_FALSE(privacy.pauseToggle()->isChecked());

    // A timed pause set elsewhere shows when the pane appears again.
    settings->pause(3600);
    // Hiding and showing makes the pane read the settings again, since pause(3600) went past its
    // switch.
    privacy.hide();
    privacy.show();
    EXPECT_TRUE(privacy.pauseToggle()->isChecked());
}

// The stored setting is true, so a checked switch shows that the pane read it even though the user
// cannot flip it.
TEST_F(SettingsPanesTest, HidingFromScreenCaptureIsShownButCannotBeChangedHere)
{
    settings->defaults().setBool("hideFromScreenCapture", true);
    PrivacySettings privacy(*settings);
    privacy.show();
    EXPECT_TRUE(privacy.hideToggle()->isChecked());
    EXPECT_FALSE(privacy.hideToggle()->isEnabled());
    EXPECT_EQ(privacy.hideRow()->description(), "Not available on this desktop: any application can read what is on the screen.");
}

// Nothing stored and an empty list stored are different: the first gives the default exclusions,
// the second none. The inner block destroys the first pane, so the second can only learn of the
// empty list from the settings.
TEST_F(SettingsPanesTest, TheExcludedAppsAreStoredAsEditedAndAnEmptiedListStaysEmpty)
{
    {
        PrivacySettings privacy(*settings);
        EXPECT_EQ(privacy.excluded(), Settings::defaultExclusions());
        ExcludedAppList* editor = privacy.excludedApps();
        privacy.show();
        QSignalSpy changes(settings.get(), &Settings::didChange);
        // Each click must take out a row, or the loop would not end. The current row is set every
        // time, so removal does not depend on where the selection went.
        while (editor->list()->count() > 0) {
            editor->list()->setCurrentRow(0);
            QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
        }
        // One change per removed row: each edit is stored at once, not when the pane goes away.
        EXPECT_EQ(changes.count(), DefaultExclusions::applications().size());
    }
    PrivacySettings again(*settings);
    EXPECT_EQ(again.excluded(), QStringList{});
    EXPECT_EQ(again.excludedApps()->list()->count(), 0);
}

} // namespace
