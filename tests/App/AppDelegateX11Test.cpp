// The launch sequence in this process, on a real X server: what it registers and what it says.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>

#include "App/AppDelegate.h"
#include "App/Onboarding/OnboardingWindow.h"
#include "App/Onboarding/OnboardingWindowController.h"
#include "App/Settings/SettingsWindow.h"
#include "App/Settings/SettingsWindowController.h"
#include "Panel/ClipPanel.h"
#include "Panel/PanelController.h"
#include "Panel/PanelModel.h"
#include "App/StatusItem.h"
#include "App/AppEnvironment.h"
#include "Capture/CaptureService.h"
#include "Store/ClipStore.h"
#include "Store/Settings.h"
#include "App/StatusMenu.h"
#include "Support/ClipStoreInternals.h"
#include "Support/DamagedLibrary.h"
#include "Support/MainThreadStallMeter.h"
#include "Support/OtherXClient.h"
#include "Util/LaunchOptions.h"
#include "Support/Xclip.h" // waitUntil

namespace {

constexpr std::uint8_t vKeycode = 55; // evdev 47 + 8

class AppDelegateX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.isValid());
        Settings& settings = Settings::shared();
        settings.defaults().setBool(Settings::hasCompletedOnboardingKey, true);
        settings.setPanelShortcut(Shortcut::defaultShortcut());
    }
    void TearDown() override
    {
        Settings::shared().setPanelShortcut(Shortcut::defaultShortcut());
        Settings::shared().defaults().setBool(Settings::hasCompletedOnboardingKey, false);
    }

    static QByteArray settingsFile()
    {
        QFile file(Settings::shared().defaults().path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList menuTexts(QMenu& menu)
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text();
        return texts;
    }

    QTemporaryDir library;
    const LaunchOptions options = LaunchOptions({"tavrix", "--library", library.path().toStdString()});
};

// The top-level windows of the application in the order they are first shown.
class WindowShowOrder : public QObject {
public:
    WindowShowOrder() { qApp->installEventFilter(this); }
    ~WindowShowOrder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && !windows.contains(widget)
            && !qobject_cast<QMenu*>(widget))
            windows << widget;
        return false;
    }
    QList<QWidget*> windows;
};

} // namespace

TEST_F(AppDelegateX11Test, AStoredShortcutThatIsNotValidRegistersSuperShiftVAndWritesNothing)
{
    // Key 9 with Shift alone: no Super, Ctrl or Alt.
    Settings::shared().defaults().setInteger(Settings::shortcutKeyCodeKey, 9);
    Settings::shared().defaults().setInteger(Settings::shortcutModifiersKey, 0x20000);
    const QByteArray before = settingsFile();
    {
        AppDelegate delegate(options);
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        EXPECT_TRUE(delegate.shortcutIsRegistered());
        OtherXClient other;
        EXPECT_FALSE(other.grabKey(vKeycode, OtherXClient::superMask | OtherXClient::shiftMask));
        EXPECT_EQ(settingsFile(), before);
    }
    OtherXClient after; // the end of the application gives the key back
    EXPECT_TRUE(after.grabKey(vKeycode, OtherXClient::superMask | OtherXClient::shiftMask));
}

TEST_F(AppDelegateX11Test, AShortcutHeldByAnotherProgramIsSaidInTheMenuWithoutAnAlert)
{
    OtherXClient other;
    ASSERT_TRUE(other.grabKey(vKeycode, OtherXClient::superMask | OtherXClient::shiftMask));
    AppDelegate delegate(options);
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_FALSE(delegate.shortcutIsRegistered());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_NE(delegate.statusItem(), nullptr);
    delegate.statusItem()->rebuild();
    const QStringList texts = menuTexts(delegate.statusItem()->menu());
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[1], "The shortcut is taken by another app");

    other.ungrabKey(vKeycode, OtherXClient::superMask | OtherXClient::shiftMask);
    EXPECT_TRUE(delegate.applyShortcut()); // taken again once free, as the settings window does
}

// The panel hides when a window opened after it takes the keyboard, so what stays up shows the order.
TEST_F(AppDelegateX11Test, TheLaunchSwitchesComeInTheirOrder)
{
    {
        Settings::shared().defaults().setBool(Settings::hasCompletedOnboardingKey, false);
        const LaunchOptions firstRun({"tavrix", "--library", library.path().toStdString(), "--open"});
        AppDelegate delegate(firstRun);
        WindowShowOrder shown;
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        ASSERT_NE(delegate.onboardingController(), nullptr); // both are up at the end of the launch
        EXPECT_TRUE(delegate.onboardingController()->window()->isVisible());
        EXPECT_TRUE(delegate.panel()->isShown());
        // The welcome first, then the panel above it: the other way round the welcome would take the
        // keyboard from the panel.
        const QList<QWidget*> expected{delegate.onboardingController()->window(), &delegate.panel()->panel()};
        EXPECT_EQ(shown.windows, expected);
    }
    {
        Settings::shared().defaults().setBool(Settings::hasCompletedOnboardingKey, true);
        const LaunchOptions both({"tavrix", "--library", library.path().toStdString(), "--open", "--settings"});
        AppDelegate delegate(both);
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        EXPECT_EQ(delegate.onboardingController(), nullptr);
        ASSERT_NE(delegate.settingsController(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return !delegate.panel()->isShown(); }, 3000)); // the panel, then Settings
        EXPECT_TRUE(delegate.settingsController()->window()->isVisible());
    }
}

// The shortcut shows the panel and, pressed again while it is up, hides it.
TEST_F(AppDelegateX11Test, TheShortcutHidesThePanelItShowed)
{
    AppDelegate delegate(options);
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_FALSE(delegate.panel()->isShown());
    delegate.togglePanel();
    EXPECT_TRUE(waitUntil([&] { return delegate.panel()->panel().isVisible(); }, 3000));
    EXPECT_TRUE(delegate.panel()->isShown());
    delegate.togglePanel();
    EXPECT_FALSE(delegate.panel()->isShown());
    EXPECT_TRUE(waitUntil([&] { return !delegate.panel()->panel().isVisible(); }, 3000));
}

// A damaged page of the library used to open without a word: the panel said "Nothing yet" while the
// items were still on disk, and new copies went on into the malformed file. Damage the opening meets is
// repaired beside the running application too.
TEST_F(AppDelegateX11Test, ADamagedLibraryIsReplacedSaidOnceAndThePanelShowsWhatWasKept)
{
    const struct { const char* name; DamagedLibrary::Page page; } cases[] = {
        {"found beside the launch", DamagedLibrary::Page::leaf},
        {"found opening the library", DamagedLibrary::Page::root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const LibraryPaths paths{folder.path()};
        const DamagedLibrary::Made made = DamagedLibrary::make(paths, 36, c.page);
        const int kept = made.items - made.lost;
        const LaunchOptions open({"tavrix", "--library", folder.path().toStdString(), "--open"});
        QStringList said;
        {
            AppDelegate delegate(open);
            delegate.alert = [&](const QString& message, const QString& detail) { said << message << detail; };
            ASSERT_TRUE(delegate.applicationDidFinishLaunching());
            ASSERT_TRUE(waitUntil([&] { return !said.isEmpty(); }, 5000));
            ASSERT_EQ(said.size(), 2);
            EXPECT_EQ(said[0], "Tavrix found your library damaged and started a new one.");
            const QString prefix = QString("It kept %1 items. The damaged file is kept at %2/fenwix-damaged-").arg(kept).arg(folder.path());
            EXPECT_TRUE(said[1].startsWith(prefix)) << said[1].toStdString();
            const QString damagedFile = said[1].mid(said[1].indexOf(folder.path())).chopped(1);
            ASSERT_TRUE(delegate.panel()->isShown());
            EXPECT_TRUE(waitUntil([&] { return delegate.panel()->model().items().size() == size_t(kept); }, 5000))
                << delegate.panel()->model().items().size();

            CaptureRequest copy; // as the clipboard's poll makes it: the panel in front would pass over a real one
            copy.text = "copied after the repair";
            copy.createdAt = 1'800'000'000;
            EXPECT_TRUE(delegate.environment()->capture->captureSynchronously(copy).has_value());
            EXPECT_EQ(delegate.environment()->store->count(), kept + 1);
            QFile damaged(damagedFile);
            ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
            EXPECT_EQ(damaged.readAll(), made.damaged); // never written again
        }
        said.clear();
        AppDelegate again(open);
        again.alert = [&](const QString& message, const QString& detail) { said << message << detail; };
        ASSERT_TRUE(again.applicationDidFinishLaunching());
        EXPECT_EQ(said, QStringList());
        EXPECT_EQ(again.environment()->store->count(), kept + 1);
    }
}

// A library file that another program put in the library's place while Tavrix ran (a backup put back,
// a sync tool) used to go unnoticed: copies went on into the replaced file, gone at the end, and its log
// was replayed into the new file. The next copy now goes to the new file, and the user is told once.
TEST_F(AppDelegateX11Test, ALibraryFileReplacedWhileTavrixRunsIsUsedFromTheNextCopyAndSaidOnce)
{
    const LibraryPaths paths{library.path()};
    DamagedLibrary::fill(paths, 10);
    QTemporaryDir elsewhere;
    const LibraryPaths other{elsewhere.path()};
    DamagedLibrary::fill(other, 3);
    QStringList said;
    {
        AppDelegate delegate(options);
        delegate.alert = [&](const QString& message, const QString& detail) { said << message << detail; };
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        ClipStore& store = *delegate.environment()->store;
        EXPECT_EQ(store.count(), 10);
        const auto copy = [&](const char* text, double at) {
            CaptureRequest request; // as the clipboard's poll makes it
            request.text = QString::fromLatin1(text);
            request.createdAt = at;
            return delegate.environment()->capture->captureSynchronously(request).has_value();
        };
        ASSERT_EQ(std::rename(QFile::encodeName(other.databaseFile()).constData(), QFile::encodeName(paths.databaseFile()).constData()), 0);
        EXPECT_TRUE(copy("copied after the file was replaced", 1'800'000'000));
        ASSERT_TRUE(waitUntil([&] { return !said.isEmpty(); }, 5000));
        EXPECT_EQ(said, (QStringList{"Another program replaced your library file.",
                            "Tavrix now uses the file that took its place, " + paths.databaseFile() + ", as it is: the two are never merged."}));
        EXPECT_EQ(store.count(), 4);
        EXPECT_TRUE(copy("and another", 1'800'000'100));
        QTest::qWait(100);
        EXPECT_EQ(said.size(), 2); // once
        EXPECT_EQ(store.count(), 5);
    }
    AppDelegate again(options);
    ASSERT_TRUE(again.applicationDidFinishLaunching());
    EXPECT_EQ(again.environment()->store->count(), 5);
    EXPECT_EQ(again.environment()->store->integrityProblem(), std::nullopt);
}

// The status menu says "Settings… Ctrl+," but no window took the key, and the first-run window had
// neither Ctrl+, nor Ctrl+Q.
TEST_F(AppDelegateX11Test, CtrlCommaOpensTheSettingsAndCtrlQQuitsFromBothWindows)
{
    const struct {
        const char* window;
        bool fromOnboarding;
    } cases[] = {{"first-run window", true}, {"settings window", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        Settings::shared().defaults().setBool(Settings::hasCompletedOnboardingKey, !c.fromOnboarding);
        AppDelegate delegate(options);
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        if (c.fromOnboarding)
            ASSERT_NE(delegate.onboardingController(), nullptr);
        else
            delegate.openSettings();
        QWidget* front = c.fromOnboarding ? static_cast<QWidget*>(delegate.onboardingController()->window())
                                          : delegate.settingsController()->window();
        front->raise();
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));

        QTest::keyClick(front, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_NE(delegate.settingsController(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return delegate.settingsController()->window()->isVisible(); }, 3000));

        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));
        QTimer::singleShot(0, front, [front] { QTest::keyClick(front, Qt::Key_Q, Qt::ControlModifier); });
        QTimer nothingHappened; // Ctrl+Q did nothing
        nothingHappened.setSingleShot(true);
        QObject::connect(&nothingHappened, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        nothingHappened.start(3000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
}

// The menu named Super+Shift+V after another shortcut was recorded; here nothing else shows the shortcut.
TEST_F(AppDelegateX11Test, TheStatusMenuNamesTheShortcutInEffect)
{
    const Shortcut other = *Shortcut::fromNumbers(40, Shortcut::control | Shortcut::option); // Ctrl+Alt+K
    Settings::shared().setPanelShortcut(other);
    AppDelegate delegate(options);
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    delegate.statusItem()->rebuild();
    const QStringList texts = menuTexts(delegate.statusItem()->menu());
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), "Open Clipboard\t" + other.displayString());
    EXPECT_NE(other.displayString(), Shortcut::defaultShortcut().displayString());
}

// The menu names how many items there are. It used to count them on the main thread each time it was
// built, after every change and on every opening, waiting behind whatever the library was doing: during
// the launch's prune (hundreds of steps, each a change) the panel's summon waited up to half a second.
TEST_F(AppDelegateX11Test, TheStatusMenuNeverWaitsForTheLibraryToCountItsItems)
{
    AppDelegate delegate(options);
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ClipStore& store = *delegate.environment()->store;
    QMenu& menu = delegate.statusItem()->menu();
    const auto names = [&](qint64 count) {
        delegate.statusItem()->rebuild();
        return menuTexts(menu).contains(StatusMenu::countText(count));
    };
    ASSERT_TRUE(waitUntil([&] { return names(store.count()); }));
    const qint64 before = store.count();

    // The library's connection is busy for a second; meanwhile an item is added from another thread,
    // and the menu is built again as when it opens.
    std::atomic<bool> busy{true};
    ClipStoreInternals::database(store).later([&] {
        for (int i = 0; i < 100 && busy; ++i)
            QThread::msleep(10);
        busy = false;
    });
    ClipItem added;
    added.id = ClipItem::makeID();
    added.kind = ItemKind::text;
    added.createdAt = added.updatedAt = store.now();
    added.text = "added while the library was busy";
    std::thread writer([&] { store.insert(added); });
    MainThreadStallMeter meter;
    QTimer::singleShot(0, delegate.statusItem(), &StatusItem::rebuild);
    ASSERT_TRUE(waitUntil([&] { return !busy; }, 5000));
    const qint64 longest = meter.longestMilliseconds();
    writer.join();
    EXPECT_LT(longest, 500) << "the main thread waited for the library";
    EXPECT_TRUE(waitUntil([&] { return names(before + 1); })) << menuTexts(menu).join(" | ").toStdString();
}
