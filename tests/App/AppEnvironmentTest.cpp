/*
 * Checks how the application starts: how its environment prunes old history, and how its delegate
 * handles a library it cannot open and the appearance switch. The fixture redirects the settings
 * to a temporary folder before a test body runs and puts the former root back afterwards. Prune
 * cases build an environment directly and read the outcome from the store and the captured log.
 * Launch cases go through the delegate with a replaced alert, so the failure text lands in local
 * variables.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>

#include "App/AppDelegate.h"
#include "App/AppEnvironment.h"
#include "Store/Settings.h"
#include "Store/ClipStore.h"
#include "Support/LogCapture.h"
#include "Util/LaunchOptions.h"

namespace {

// Settings of its own in a temporary folder.
class AppEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        previousRoot = UserDefaults::configRoot();
        UserDefaults::setConfigRoot(root.filePath("config"));
    }
    void TearDown() override { UserDefaults::setConfigRoot(previousRoot); }

    // Times are seconds since the epoch, so an age of 10 days sets both stamps 864000 seconds
    // before now.
    ClipItem oldItem(const QString& text, double ageDays)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.kind = ItemKind::text;
        item.createdAt = item.updatedAt = QDateTime::currentMSecsSinceEpoch() / 1000.0 - ageDays * 86400;
        item.text = text;
        return item;
    }

    // Removed when the fixture is destroyed, which is after TearDown has pointed the settings
    // elsewhere.
    QTemporaryDir root;
    QString previousRoot;
};

} // namespace

TEST_F(AppEnvironmentTest, ThePruneRunsOffTheMainThreadOnlyForARetentionOfADayOrMore)
{
    // The item is ten days old: 0 and -3 leave it alone, 30 keeps it because it is younger than
    // the limit, and 7 removes it.
    const struct { qint64 retention; bool pruned; } cases[] = {{0, false}, {-3, false}, {30, false}, {7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retention);
        Settings settings(std::make_shared<UserDefaults>());
        settings.defaults().setInteger(Settings::historyRetentionDaysKey, c.retention);
        // A folder for each retention value, so the expected count of 0 or 1 is not disturbed by
        // an item an earlier case kept.
        AppEnvironment environment(settings, LibraryPaths{root.filePath("library-" + QString::number(c.retention))});
        const ClipItem old = oldItem("ten days old", 10);
        environment.store->insert(old);
        LogCapture log("app.tavrix.store");
        environment.pruneExpiredHistory();
        // The deletion happens on the background queue; without this wait the count and the log
        // could be read too early.
        environment.backgroundQueue().waitForDone();
        EXPECT_EQ(environment.store->count(), c.pruned ? 0 : 1);
        EXPECT_EQ(log.lines(), c.pruned ? QStringList{"pruned 1 expired history items"} : QStringList{});
    }
}

TEST_F(AppEnvironmentTest, ALibraryThatCannotBeOpenedEndsTheLaunchBeforeAnythingElseIsBuilt)
{
    // An ordinary file stands where the library folder should be, so nothing can be created
    // beneath it.
    const QString blocked = root.filePath("a-file");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    const LaunchOptions arguments({"tavrix", "--library", blocked.toStdString()});

    AppDelegate delegate(arguments);
    QString message, detail;
    // Set before the launch, since the alert is raised during it.
    delegate.fatalAlert = [&](const QString& m, const QString& d) {
        message = m;
        detail = d;
    };
    LogCapture log("app.tavrix.store");
    EXPECT_FALSE(delegate.applicationDidFinishLaunching());
    EXPECT_EQ(message, "Tavrix could not open your library.");
    ASSERT_FALSE(log.lines().isEmpty());
    // The cause is taken from the log line, so the test compares alert and log without fixing the
    // system's own wording.
    const QString cause = log.lines().first().mid(QString("Could not open library: ").size());
    EXPECT_TRUE(log.lines().first().startsWith("Could not open library: "));
    EXPECT_FALSE(cause.isEmpty());
    EXPECT_EQ(detail, cause + "\n\nLibrary folder: " + blocked); // the cause, and which folder
    EXPECT_EQ(delegate.environment(), nullptr);
    EXPECT_EQ(delegate.statusItem(), nullptr);
    EXPECT_EQ(delegate.hotKeyCenter(), nullptr); // no shortcut was registered
}

TEST_F(AppEnvironmentTest, AFileThatIsNoDatabaseIsNamedWithItsFolderAndLeftAsItIs)
{
    const QString folder = root.filePath("library");
    QDir().mkpath(folder);
    QFile file(folder + "/fenwix.sqlite");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 28 bytes repeated 300 times give 8400. The file must have content, because SQLite takes an
    // empty one for a new database.
    const QByteArray noise = QByteArray("not the header of a database").repeated(300);
    file.write(noise);
    file.close();
    const LaunchOptions arguments({"tavrix", "--library", folder.toStdString()});

    AppDelegate delegate(arguments);
    QString detail;
    delegate.fatalAlert = [&](const QString&, const QString& d) { detail = d; };
    EXPECT_FALSE(delegate.applicationDidFinishLaunching());
    EXPECT_TRUE(detail.contains("file is not a database")) << detail.toStdString();
    EXPECT_TRUE(detail.endsWith("Library folder: " + folder)) << detail.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), noise);
    EXPECT_EQ(QDir(folder).entryList({"fenwix-damaged-*"}), QStringList());
}

TEST_F(AppEnvironmentTest, OnlyTheExactValueDarkGivesTheDarkAppearance)
{
    const QPalette original = QApplication::palette();
    const QString originalStyle = QApplication::style()->name();
    // No value means the palette stays as it was; otherwise the value says whether the window
    // colour must be dark.
    const struct { std::vector<std::string> arguments; std::optional<bool> dark; } cases[] = {
        {{"tavrix"}, std::nullopt},
        {{"tavrix", "--appearance"}, std::nullopt}, // the last argument: nothing to apply
        {{"tavrix", "--appearance", "Dark"}, false},
        {{"tavrix", "--appearance", "light"}, false},
        {{"tavrix", "--appearance", "dark"}, true},
        {{"tavrix", "--appearance=dark"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        // Undoes the previous case, whose palette outlives its delegate because it belongs to the
        // application.
        QApplication::setPalette(original);
        const QColor before = QApplication::palette().color(QPalette::Window);
        AppDelegate(LaunchOptions(c.arguments)).applyDevelopmentFlags();
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so 128 splits dark from light.
        if (!c.dark)
            EXPECT_EQ(window, before);
        else
            EXPECT_EQ(window.lightness() < 128, *c.dark);
    }
    QApplication::setStyle(originalStyle);
    QApplication::setPalette(original);
}
