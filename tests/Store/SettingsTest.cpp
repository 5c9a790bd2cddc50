/*
 * Exercises Settings and the UserDefaults beneath it: registered defaults, the one-time copy from
 * the legacy domain, pauses, the capture gate, the panel shortcut and change signals. Most tests
 * run on SettingsTest, which points the process-wide config root at a temporary folder and puts it
 * back afterwards, so a Settings has to be built after the root is set. The last test writes
 * several roots, then starts this same binary again with a filter that runs only SettingsReader.
 * That second process prints what it reads as JSON, and the first compares it with what was
 * written.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Store/Settings.h"
#include "Support/QtPrinters.h"

namespace {

// Gives each test an empty config root of its own. The root is static state of UserDefaults, so a
// test may move it again while it runs: TearDown restores the root found at the start, not the one
// last set.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Saved before the root is replaced; the other way round, TearDown would restore the
        // temporary folder.
        previousRoot = UserDefaults::configRoot();
        UserDefaults::setConfigRoot(root.path());
    }
    void TearDown() override { UserDefaults::setConfigRoot(previousRoot); }

    // Makes a separate object on each call, so a test that calls it twice checks that the second
    // Settings finds what the first one stored.
    std::shared_ptr<UserDefaults> standard() const { return std::make_shared<UserDefaults>(); }
    UserDefaults legacy() const { return UserDefaults(QString::fromLatin1(Settings::legacyDomain)); }

    QTemporaryDir root;
    QString previousRoot;
};

// Seconds since the epoch with a millisecond fraction, the unit in which "pausedUntil" is stored.
double now() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

} // namespace

TEST_F(SettingsTest, DomainsLiveInTheirOwnFilesUnderTheConfigRoot)
{
    EXPECT_EQ(UserDefaults().path(), root.path() + "/Tavrix/Tavrix.conf");
    EXPECT_EQ(legacy().path(), root.path() + "/Fenwix/Fenwix.conf");
}

TEST_F(SettingsTest, AFreshAccountReadsTheRegisteredDefaultsWithoutWritingThem)
{
    Settings settings(standard());
    const UserDefaults& d = settings.defaults();
    EXPECT_TRUE(d.boolForKey("captureEnabled"));
    EXPECT_TRUE(d.boolForKey("captureClipboard"));
    EXPECT_EQ(d.integerForKey("historyRetentionDays"), 30);
    EXPECT_EQ(settings.excludedBundleIDs(), Settings::defaultExclusions());
    EXPECT_FALSE(settings.isPaused());
    EXPECT_EQ(settings.panelShortcut(), Shortcut::defaultShortcut());
    EXPECT_FALSE(d.boolForKey("hideFromScreenCapture"));
    EXPECT_FALSE(d.boolForKey("hasCompletedOnboarding"));

    // Only the migration flag reaches the file.
    QSettings file(d.path(), QSettings::IniFormat);
    // A plain QSettings knows nothing of registered defaults, so its keys are just what was
    // stored. The flag is there although no legacy file existed: having nothing to copy also
    // completes the migration.
    EXPECT_EQ(file.allKeys(), QStringList{"didMigrateFromLegacyDomain"});
}

// The list used to hold identifiers of another system, which no window here carries, and the editor
// showed them under names such as "Keychainaccess".
TEST_F(SettingsTest, TheDefaultExclusionsAreTheDesktopIdentitiesOfKeyringsAndPasswordManagers)
{
    EXPECT_EQ(Settings::defaultExclusions(),
              QStringList({"org.keepassxc.KeePassXC", "org.gnome.seahorse.Application", "org.kde.kwalletmanager5",
                           "1password", "bitwarden", "com.bitwarden.desktop"}));
}

TEST_F(SettingsTest, AStoredExclusionListIsKeptAsItIs)
{
    const QStringList stored = {"com.apple.keychainaccess", "com.sinnerschrader.Bitwarden", "org.example.Own"};
    // The first Settings is gone at the end of this statement; the next line reads through a new
    // one. None of the stored names is a current default, so a merge with the defaults or a
    // replacement by them would show.
    Settings(standard()).setExcludedBundleIDs(stored);
    EXPECT_EQ(Settings(standard()).excludedBundleIDs(), stored);
}

TEST_F(SettingsTest, TheLegacyDomainIsCopiedOnceAsStored)
{
    UserDefaults old = legacy();
    old.setInteger("historyRetentionDays", 7);
    // Zero and the empty list below are stored values and have to be copied as such. Were they
    // taken for absent, the exclusions would fall back to the defaults instead of staying empty.
    old.setInteger("pausedUntil", 0);
    old.setStringList("excludedBundleIDs", {});
    old.setBool("captureClipboard", false);
    old.setBool("launchAtLogin", true);
    // Not among the copied keys.
    old.setInteger("shortcutKeyCode", 0);
    old.setBool("hideFromScreenCapture", true);
    old.setBool("hasCompletedOnboarding", true);

    {
        Settings settings(standard());
        const UserDefaults& d = settings.defaults();
        EXPECT_TRUE(d.boolForKey("didMigrateFromLegacyDomain"));
        EXPECT_EQ(d.integerForKey("historyRetentionDays"), 7);
        // isPaused() is false with or without a stored 0, so the key itself is looked up to prove
        // the copy.
        EXPECT_TRUE(d.storedContains("pausedUntil"));
        EXPECT_FALSE(settings.isPaused());
        EXPECT_EQ(settings.excludedBundleIDs(), QStringList{});
        EXPECT_FALSE(d.boolForKey("captureClipboard"));
        EXPECT_TRUE(d.boolForKey("launchAtLogin"));
        // The legacy domain never held this key: it reads true from the registered default, and
        // the copy must not store that default as if the user had chosen it.
        EXPECT_TRUE(d.boolForKey("captureEnabled"));
        EXPECT_FALSE(d.storedContains("captureEnabled"));
        EXPECT_FALSE(d.storedContains("shortcutKeyCode"));
        EXPECT_FALSE(d.storedContains("hideFromScreenCapture"));
        EXPECT_FALSE(d.storedContains("hasCompletedOnboarding"));
    }

    // Changes made to the legacy domain after the copy must not come through. The flag is set by
    // now, so the second Settings keeps 7 and the empty list rather than taking 9 and
    // "changed.later".
    old.setInteger("historyRetentionDays", 9);
    old.setStringList("excludedBundleIDs", {"changed.later"});
    Settings again(standard());
    EXPECT_EQ(again.defaults().integerForKey("historyRetentionDays"), 7);
    EXPECT_EQ(again.excludedBundleIDs(), QStringList{});
}

TEST_F(SettingsTest, AnUnreadableLegacyDomainEndsTheCopyWithTheFlagSet)
{
    // A folder where the legacy file should be cannot be read as settings.
    ASSERT_TRUE(QDir().mkpath(legacy().path()));
    Settings settings(standard());
    // The flag is set even though nothing could be read, so a broken legacy file is not tried
    // again at each start, and the registered 30 days apply.
    EXPECT_TRUE(settings.defaults().boolForKey("didMigrateFromLegacyDomain"));
    EXPECT_EQ(settings.defaults().integerForKey("historyRetentionDays"), 30);
}

TEST_F(SettingsTest, ATimedPauseEndsByItselfAndIsNotCleared)
{
    Settings settings(standard());
    const double before = now();
    settings.pause(3600);
    const double end = settings.defaults().doubleForKey("pausedUntil");
    // The end is counted from a moment inside pause(), so it is bracketed by clock readings taken
    // before and after the call rather than compared with one value.
    EXPECT_GE(end, before + 3600);
    EXPECT_LE(end, now() + 3600);
    EXPECT_TRUE(settings.isPaused());
    EXPECT_TRUE(settings.isPaused(end - 1));
    // The end itself no longer belongs to the pause: one second before it is paused, the exact end
    // is not.
    EXPECT_FALSE(settings.isPaused(end));
    EXPECT_FALSE(settings.isPaused(end + 1));
    // Asking about a time past the end leaves the stored value alone; a pause runs out by
    // comparison, not by being erased.
    EXPECT_DOUBLE_EQ(settings.defaults().doubleForKey("pausedUntil"), end);
}

TEST_F(SettingsTest, APauseUntilResumedLastsUntilTheEndIsCleared)
{
    Settings settings(standard());
    settings.pause(std::nullopt);
    // A pause without an end is stored as a real date far ahead, the first day of 4001 in UTC,
    // under the same key as a timed one.
    EXPECT_EQ(settings.defaults().doubleForKey("pausedUntil"), 64092211200.0);
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(64092211200, Qt::UTC).date(), QDate(4001, 1, 1));
    EXPECT_TRUE(settings.isPaused());

    settings.setPausedUntil(std::nullopt);
    // Resuming writes a 0 and keeps the key, so the stored value can be dereferenced here.
    EXPECT_EQ(settings.defaults().storedValue("pausedUntil")->toString(), "0");
    EXPECT_FALSE(settings.isPaused());
}

TEST_F(SettingsTest, StoredPauseEndsThatAreNotPauses)
{
    const struct { const char* name; std::optional<QVariant> stored; } cases[] = {
        {"absent", std::nullopt},
        {"zero", QVariant(0)},
        {"negative", QVariant(-5.0)},
        {"text", QVariant("soon")},
        {"passed", QVariant(now() - 10)},
    };
    // The cases share one file, so each sets or removes the key itself and takes nothing over from
    // the case before.
    for (const auto& c : cases) {
        Settings settings(standard());
        if (c.stored)
            settings.defaults().setValue("pausedUntil", *c.stored);
        else
            settings.defaults().remove("pausedUntil");
        EXPECT_FALSE(settings.isPaused()) << c.name;
    }
}

TEST_F(SettingsTest, TheCaptureGate)
{
    // An hour ahead, so the paused cases stay paused however slowly the table runs.
    const double future = now() + 3600;
    const struct {
        const char* name;
        bool enabled;
        double pausedUntil;
        // Absent leaves the default exclusions in force, while an empty list is stored and
        // excludes nothing. That is why "bitwarden" is refused in one case and accepted in
        // another. The application's own identity is tried with an emptied list, so its refusal
        // cannot come from an exclusion.
        std::optional<QStringList> excluded;
        std::optional<QString> app;
        bool captures;
    } cases[] = {
        {"disabled refuses even without an app", false, 0, std::nullopt, std::nullopt, false},
        {"disabled refuses an ordinary app", false, 0, std::nullopt, "org.gnome.gedit", false},
        {"paused refuses", true, future, std::nullopt, "org.gnome.gedit", false},
        {"paused refuses without an app", true, future, std::nullopt, std::nullopt, false},
        {"no app is accepted", true, 0, std::nullopt, std::nullopt, true},
        {"an app without identity is accepted", true, 0, std::nullopt, "", true},
        {"own identity is refused", true, 0, QStringList{}, "app.tavrix.Tavrix", false},
        {"a default exclusion is refused", true, 0, std::nullopt, "bitwarden", false},
        {"a Linux default exclusion is refused", true, 0, std::nullopt, "org.keepassxc.KeePassXC", false},
        {"an emptied list accepts it", true, 0, QStringList{}, "bitwarden", true},
        {"exclusion is case-sensitive", true, 0, std::nullopt, "Bitwarden", true},
        {"a user's exclusion is refused", true, 0, QStringList{"org.gnome.gedit"}, "org.gnome.gedit", false},
        {"an ordinary app is accepted", true, 0, std::nullopt, "org.gnome.gedit", true},
    };
    for (const auto& c : cases) {
        // A fresh root for each case: a list stored by an earlier one would otherwise still be
        // there when a case with no list expects the defaults.
        QTemporaryDir caseRoot;
        UserDefaults::setConfigRoot(caseRoot.path());
        Settings settings(standard());
        settings.defaults().setBool("captureEnabled", c.enabled);
        settings.setPausedUntil(c.pausedUntil);
        if (c.excluded)
            settings.setExcludedBundleIDs(*c.excluded);
        EXPECT_EQ(settings.shouldCapture(c.app), c.captures) << c.name;
    }
}

TEST_F(SettingsTest, TheStoredShortcutReadsBackWhenValid)
{
    const Shortcut fallback = Shortcut::defaultShortcut();
    // A shortcut counts only if both stored halves are valid; otherwise the whole default is used,
    // never a mix. Key code 0 is a real key and must not pass for a missing one. 70000 does not
    // fit 16 bits, and cutting it down would give 4464, a different key. Of the flags 0x1E0108,
    // the bits 0x108 are dropped and 0x1E0000 remains.
    const struct {
        const char* name;
        std::optional<QVariant> keyCode;
        std::optional<QVariant> modifiers;
        Shortcut expected;
    } cases[] = {
        {"absent", std::nullopt, QVariant(0x80000), fallback},
        {"shift alone", 9, 0x20000, fallback},
        {"key code 0 with option", 0, 0x80000, Shortcut{0, 0x80000}},
        {"a key without a name", 52, 0x100000, fallback},
        {"a key code above 16 bits", 70000, 0x100000, fallback},
        {"a negative key code", -1, 0x100000, fallback},
        {"negative flags", 9, -1, fallback},
        {"no modifiers stored", 9, std::nullopt, fallback},
        {"device-dependent bits are dropped", 49, 0x1E0108, Shortcut{49, 0x1E0000}},
        {"control and F15", 113, 0x40000, Shortcut{113, 0x40000}},
    };
    for (const auto& c : cases) {
        Settings settings(standard());
        UserDefaults& d = settings.defaults();
        // Both halves are cleared first because the cases share one file, and an absent half must
        // really be absent.
        d.remove("shortcutKeyCode");
        d.remove("shortcutModifiers");
        if (c.keyCode)
            d.setValue("shortcutKeyCode", *c.keyCode);
        if (c.modifiers)
            d.setValue("shortcutModifiers", *c.modifiers);
        EXPECT_EQ(settings.panelShortcut(), c.expected) << c.name;
    }
}

TEST_F(SettingsTest, EverySetterCallAnnouncesOneChange)
{
    Settings settings(standard());
    // The spy starts after construction, so nothing the constructor does is counted.
    QSignalSpy spy(&settings, &Settings::didChange);
    settings.setPanelShortcut(Shortcut::defaultShortcut());
    settings.setPanelShortcut(Shortcut::defaultShortcut());
    // Storing the same value again is announced too, so a listener cannot take the signal as proof
    // that something differs.
    EXPECT_EQ(spy.count(), 2);
    settings.setExcludedBundleIDs({"a"});
    settings.setExcludedBundleIDs({"a"});
    EXPECT_EQ(spy.count(), 4);
    settings.setPausedUntil(std::nullopt);
    settings.pause(60);
    // pause() counts as one change like the plain setters: two shortcuts, two lists and two pause
    // calls make 6.
    EXPECT_EQ(spy.count(), 6);
    EXPECT_STREQ(Settings::didChangeNotification, "app.tavrix.settingsDidChange");
}

TEST_F(SettingsTest, TheSharedInstanceUsesTheStandardDomain)
{
    Settings& shared = Settings::shared();
    EXPECT_EQ(&shared, &Settings::shared());
    EXPECT_EQ(shared.defaults().domain(), "app.tavrix.Tavrix");
    EXPECT_EQ(shared.thread(), QCoreApplication::instance()->thread());
    // Fixed: the first test to use the shared settings fixed their file inside its own temporary folder,
    // which later tests then wrote into after it was gone. They live in the process's own folder.
    EXPECT_EQ(shared.defaults().path(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tavrix/Tavrix.conf");
}

// ---- Round trips through a later process -------------------------------------------------------------

namespace {

// Carries the roots to the second process, joined by newlines. In an ordinary run it is unset, and
// the reader test skips itself.
const char* const readerRootsVariable = "TAVRIX_TEST_SETTINGS_READER_ROOTS";

// What one case stores and expects back. An absent `pausedUntil` clears the pause and is expected
// to read back as 0.
struct Written {
    QStringList excluded;
    Shortcut shortcut;
    std::optional<double> pausedUntil;
    bool captureEnabled;
    qint64 retentionDays;
};

// Opens the given root as a later start of the application would and collects what it finds. It
// leaves the process-wide config root changed, which does no harm in a helper process that runs
// nothing else.
QJsonObject readBack(const QString& configRoot)
{
    UserDefaults::setConfigRoot(configRoot);
    Settings settings(std::make_shared<UserDefaults>());
    const UserDefaults& d = settings.defaults();
    return {
        {"excluded", QJsonArray::fromStringList(settings.excludedBundleIDs())},
        {"keyCode", settings.panelShortcut().keyCode},
        {"modifiers", static_cast<qint64>(settings.panelShortcut().modifiers)},
        {"pausedUntil", d.doubleForKey("pausedUntil")},
        {"paused", settings.isPaused()},
        {"captureEnabled", d.boolForKey("captureEnabled")},
        {"retentionDays", d.integerForKey("historyRetentionDays")},
    };
}

} // namespace

// Runs only as the second process of the test below: reads each settings root and prints what it finds.
TEST(SettingsReader, PrintsWhatALaterProcessReads)
{
    const QString roots = qEnvironmentVariable(readerRootsVariable);
    if (roots.isEmpty())
        GTEST_SKIP() << "runs as a helper process only";
    QJsonArray results;
    for (const QString& root : roots.split(QLatin1Char('\n')))
        results.append(readBack(root));
    // The test framework prints its own lines to the same output, so the markers show where the
    // JSON begins and ends. No value written by the test below may contain "@@", or the text would
    // be cut short.
    printf("@@%s@@\n", QJsonDocument(results).toJson(QJsonDocument::Compact).constData());
    fflush(stdout);
}

// Reads back in another process because QSettings objects on the same file share one cache within
// a process: a value spoiled on its way through the file could still look right here.
TEST_F(SettingsTest, ValuesReadBackExactlyInALaterProcess)
{
    // Values that a settings file can easily distort: an empty list, a single entry with a comma
    // that must not become two, entries with a leading "@", quotes, backslashes, semicolons and
    // outer spaces, key code 0, a negative number and fractions that must survive to the last bit.
    const Written cases[] = {
        {{}, Shortcut{0, Shortcut::option}, std::nullopt, false, 0},
        {{"one"}, Shortcut{9, Shortcut::command | Shortcut::shift}, 64092211200.0, true, 7},
        {{"a,b"}, Shortcut{49, Shortcut::control | Shortcut::option | Shortcut::shift | Shortcut::command},
         1700000000.125, true, 1},
        {{"x", "y"}, Shortcut{126, Shortcut::control}, 0.1, true, -3},
        {{""}, Shortcut{113, Shortcut::option}, 4e9 + 0.5, true, 365},
        {{" spaced ", "@at", "quo\"te", "back\\slash", "semi;colon", "ünï", "=eq"}, Shortcut{122, Shortcut::command},
         std::nullopt, true, 30},
    };
    QStringList roots;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Written& c = cases[i];
        // One folder per case, all below the fixture's root, so the files outlive this loop and
        // are still there when the second process looks for them.
        const QString caseRoot = root.path() + "/case" + QString::number(i);
        UserDefaults::setConfigRoot(caseRoot);
        Settings settings(std::make_shared<UserDefaults>());
        settings.setExcludedBundleIDs(c.excluded);
        settings.setPanelShortcut(c.shortcut);
        settings.setPausedUntil(c.pausedUntil);
        settings.defaults().setBool("captureEnabled", c.captureEnabled);
        settings.defaults().setInteger("historyRetentionDays", c.retentionDays);
        roots << caseRoot;
    }

    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(readerRootsVariable, roots.join('\n'));
    reader.setProcessEnvironment(env);
    // The same binary with a filter, so that the helper runs the reader test and nothing else,
    // above all not this test again.
    reader.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SettingsReader.*"});
    ASSERT_TRUE(reader.waitForFinished(120000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());
    const qsizetype start = out.indexOf("@@"), end = out.indexOf("@@", start + 2);
    // Exit code 0 is not enough: a skipped reader test also ends with 0, but prints no markers.
    ASSERT_TRUE(start >= 0 && end > start) << out.toStdString();
    // The markers are two characters each: in "x@@[1]@@" start is 1 and end is 6, so 3 characters
    // are taken from position 3, "[1]".
    const QJsonArray results = QJsonDocument::fromJson(out.mid(start + 2, end - start - 2).toUtf8()).array();
    ASSERT_EQ(results.size(), qsizetype(std::size(cases)));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Written& c = cases[i];
        const QJsonObject r = results.at(i).toObject();
        SCOPED_TRACE(i);
        QStringList excluded;
        for (const auto& v : r["excluded"].toArray())
            excluded << v.toString();
        EXPECT_EQ(excluded, c.excluded);
        EXPECT_EQ(r["keyCode"].toInt(), c.shortcut.keyCode);
        EXPECT_EQ(r["modifiers"].toInteger(), qint64(c.shortcut.modifiers));
        EXPECT_EQ(r["pausedUntil"].toDouble(), c.pausedUntil.value_or(0.0));
        // The reader compared with its own clock a little earlier. Both agree because no stored
        // end is near the present: 0, 0.1 and 1700000000.125 are past, while 4e9 + 0.5 falls in
        // 2096. A case ending within minutes could make this fail at random.
        EXPECT_EQ(r["paused"].toBool(), c.pausedUntil.value_or(0.0) > now());
        EXPECT_EQ(r["captureEnabled"].toBool(), c.captureEnabled);
        EXPECT_EQ(r["retentionDays"].toInteger(), c.retentionDays);
    }
}
