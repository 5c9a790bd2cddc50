/*
 * Runs the settings window against a real X server, where key grabs and typed keys pass between
 * separate programs, and checks that an emptied exclusion list outlasts the process.
 * GrabbingDelegate stands on the application's side: the window suspends and applies the shortcut
 * through it while the tests count its toggles. Presses come from the xdotool program, so the
 * tests have to wait for their effect. The last test starts this same binary again, and a small
 * reader test in it prints what a fresh process finds in the shared settings folder.
 */
#include "App/Settings/SettingsFixture.h"

#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include "App/Settings/ExcludedAppList.h"
#include "App/Settings/GeneralSettings.h"
#include "App/PlatformServices.h"
#include "App/Settings/PrivacySettings.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/ShortcutRecorder.h"
#include "Capture/HotKeyCenter.h"
#include "Support/OtherXClient.h"
#include "Support/QtPrinters.h"

namespace {

constexpr const char* readerRootVariable = "TAVRIX_EXCLUDED_READER_ROOT";
// X keycodes are evdev codes plus 8, so the V key, evdev 47, is grabbed as 55.
constexpr std::uint8_t xKeycodeV = 47 + 8;
const Shortcut ctrlAltSpace{49, Shortcut::control | Shortcut::option};

// The application's side of the shortcut, as the application delegate does it: the stored shortcut
// grabbed through a real hot-key center, a press counted as a toggle of the panel.
class GrabbingDelegate final : public SettingsDelegate {
public:
    explicit GrabbingDelegate(Settings& settings) : settings_(settings) {}

    bool applyShortcut() override
    {
        center_.unregisterAll();
        registered_ = center_.registerShortcut(settings_.panelShortcut(), [this] { ++toggles; });
        return registered_;
    }
    bool shortcutIsRegistered() const override { return registered_; }
    // registered_ keeps its value here, so a shortcut that merely rests during a recording is not
    // reported as taken by someone else.
    void suspendShortcut() override { center_.unregisterAll(); }
    void requestAccessibility() override {}
    void rebuildMenu(QMenu*) override {}

    int toggles = 0;

private:
    Settings& settings_;
    HotKeyCenter center_{PlatformServices::hotKeys()};
    bool registered_ = true;
};

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    // An ASSERT leaves this function and not the calling test. An exit code of 0 means the keys
    // were sent, not that the window has handled them yet.
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

class SettingsX11 : public SettingsFixture {
protected:
    GeneralSettings& openGeneral()
    {
        SettingsWindow& w = *(window = std::make_unique<SettingsWindow>(*store, *settings, grabbing.get(), accessibility));
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        auto* general = dynamic_cast<GeneralSettings*>(w.currentPane());
        EXPECT_NE(general, nullptr);
        return *general;
    }

    void SetUp() override
    {
        SettingsFixture::SetUp();
        grabbing = std::make_unique<GrabbingDelegate>(*settings);
    }

    void TearDown() override
    {
        // The window holds a raw pointer to the delegate, and the delegate a reference to the
        // settings, so they go in this order before the fixture's own teardown.
        window.reset();
        grabbing.reset();
        SettingsFixture::TearDown();
    }

    std::unique_ptr<GrabbingDelegate> grabbing;
};

} // namespace

TEST_F(SettingsX11, AShortcutAnotherClientHoldsAtLaunchOpensGeneralWithTheConflict)
{
    OtherXClient other;
    // This is the default shortcut with its exact modifiers. X grants a grab of one key
    // combination to one client at a time, so the registration below must fail.
    ASSERT_TRUE(other.grabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask));
    EXPECT_FALSE(grabbing->applyShortcut()); // the launch registration

    GeneralSettings& general = openGeneral();
    EXPECT_FALSE(general.shortcutRegistered());
    EXPECT_TRUE(general.recorder()->conflict());
    EXPECT_EQ(general.recorder()->tone(), ShortcutRecorder::Tone::conflict);
    EXPECT_EQ(general.shortcutRow()->description(), "Another app already uses this shortcut, so it does not open Tavrix. Click it to record another.");
    EXPECT_TRUE(general.shortcutRow()->tint().has_value());
    other.ungrabKey(xKeycodeV, OtherXClient::shiftMask | OtherXClient::superMask);
}

TEST_F(SettingsX11, ARecordedShortcutIsGrabbedAndTheOldOneRestsWhileRecording)
{
    ASSERT_TRUE(grabbing->applyShortcut());
    GeneralSettings& general = openGeneral();
    ShortcutRecorder* recorder = general.recorder();

    // While recording, the current shortcut reaches the recorder, not the panel.
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    // With the grab still in place the X server would give this press to the hot-key center and
    // toggles would become 1. It names the shortcut already set, so the recording ends without a
    // change.
    xdotool({"key", "super+shift+v"});
    QTRY_VERIFY_WITH_TIMEOUT(!recorder->isRecording(), 5000);
    EXPECT_EQ(grabbing->toggles, 0);
    EXPECT_EQ(settings->panelShortcut(), Shortcut::defaultShortcut());

    // Ctrl+Alt+Space, typed for real, is stored and grabbed as Ctrl+Alt+Space.
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    xdotool({"key", "ctrl+alt+space"});
    QTRY_VERIFY_WITH_TIMEOUT(!recorder->isRecording(), 5000);
    EXPECT_EQ(settings->panelShortcut(), ctrlAltSpace);
    EXPECT_TRUE(general.shortcutRegistered());
    EXPECT_EQ(recorder->label(), "Ctrl+Alt+Space");

    // A press from another client toggles the panel; the old shortcut no longer does.
    xdotool({"key", "ctrl+alt+space"});
    QTRY_COMPARE_WITH_TIMEOUT(grabbing->toggles, 1, 5000);
    // The old shortcut is pressed first: were it still grabbed, the two presses would bring the
    // count from 1 to 3. The short wait after the comparison gives such a late third toggle time
    // to show.
    xdotool({"key", "super+shift+v"});
    xdotool({"key", "ctrl+alt+space"});
    QTRY_COMPARE_WITH_TIMEOUT(grabbing->toggles, 2, 5000);
    QTest::qWait(100);
    EXPECT_EQ(grabbing->toggles, 2);
}

// Runs only as the second process of the test below: prints the list the Privacy pane starts from.
TEST(ExcludedAppsReader, PrintsTheListThePrivacyPaneStartsFrom)
{
    const QString root = qEnvironmentVariable(readerRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "runs as a helper process only";
    UserDefaults::setConfigRoot(root);
    Settings settings(std::make_shared<UserDefaults>());
    PrivacySettings privacy(settings);
    // The @@ marks let the parent find the line within the test runner's own output; an empty list
    // prints as @@0|@@.
    printf("@@%d|%s@@\n", privacy.excludedApps()->list()->count(), qPrintable(privacy.excluded().join(",")));
    fflush(stdout);
}

TEST_F(SettingsX11, RemovingEveryExcludedAppLeavesAnEmptyListForTheNextProcess)
{
    SettingsWindow& w = openWindow();
    w.selectPane(SettingsPane::privacy);
    auto* privacy = dynamic_cast<PrivacySettings*>(w.currentPane());
    ASSERT_NE(privacy, nullptr);
    ExcludedAppList* editor = privacy->excludedApps();
    while (editor->list()->count() > 0) {
        editor->list()->setCurrentRow(0);
        QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    }
    w.close();

    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(readerRootVariable, configDir.path());
    reader.setProcessEnvironment(env);
    // The filter limits the child to the reader test, so this test does not start itself again.
    reader.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExcludedAppsReader.*"});
    ASSERT_TRUE(reader.waitForFinished(120000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_TRUE(out.contains("@@0|@@")) << out.toStdString();
}
