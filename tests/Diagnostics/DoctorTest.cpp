/*
 * Checks the text and exit status of the diagnostics report. The fixture supplies a temporary
 * library, settings of its own and a set of probes, which are functions standing in for what the
 * report would ask the desktop and the running application; a test changes these and compares the
 * lines. The report opens the library itself from its paths, so the tests close their own stores
 * first. The last two tests run the report in a child process, because they disturb the disk reads
 * or the file limit of the whole process.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <QUuid>
#include <gtest/gtest.h>

#include "Util/LaunchOptions.h"

#include "Store/Settings.h"
#include "Diagnostics/Doctor.h"
#include "Platform/UserDefaults.h"
#include "Store/ClipStore.h"
#include "Support/DamagedLibrary.h"
#include "Support/FaultyDisk.h"
#include <sys/resource.h>

namespace {

class DoctorReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Text formatted through the default locale then comes out the same on each machine. This
        // setting belongs to the whole process, so TearDown puts the system locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        defaults = std::make_shared<UserDefaults>("doctor." + QUuid::createUuid().toString(QUuid::Id128));
        settings = std::make_unique<Settings>(defaults);
        paths = LibraryPaths{dir.filePath("library")};
        // The store is a temporary that is destroyed at the end of this statement, so the report
        // is the only one to have the library open.
        ClipStore{paths}; // an empty library, as the application leaves one
    }
    void TearDown() override
    {
        QFile::remove(defaults->path());
        QLocale::setDefault(QLocale::system());
    }

    void add(const QString& text, double createdAt, bool saved = false)
    {
        // Opened for this one insert and closed on return, so the item is in place before the
        // report opens the library.
        ClipStore store(paths);
        ClipItem item;
        item.id = ClipItem::makeID();
        item.text = text;
        item.createdAt = item.updatedAt = createdAt;
        item.isSaved = saved;
        store.insert(item);
    }

    // The report with its timings masked.
    QString reported(const std::vector<std::string>& arguments = {"tavrix", "--doctor"}, int expectedStatus = 0)
    {
        QString text;
        QTextStream out(&text);
        // The status is checked here for all callers; a test that expects a failure passes its own
        // value.
        EXPECT_EQ(Doctor::report(LaunchOptions(arguments), paths, *settings, probes, out), expectedStatus);
        out.flush();
        // Turns "0.42 ms" into "T ms", so the expected text does not depend on the speed of the
        // machine.
        text.replace(QRegularExpression("[0-9]+\\.[0-9]{2} ms"), "T ms");
        // Masks everything after "items, " up to the end of the line. That would also hide a
        // finding said there, so the test for a damaged library calls the report directly and
        // reads the text unmasked.
        text.replace(QRegularExpression("items, [^\\n]*"), "items, SIZE");
        return text;
    }

    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<Settings> settings;
    LibraryPaths paths;
    // The defaults describe a desktop where everything works. With no probe for the session or for
    // a running Tavrix, the report prints no line for either and takes the state of capture from
    // the settings.
    Doctor::Probes probes{[] { return Accessibility::Access::granted; },
        [] { return SessionProbe::KeyboardGrab::free; }, [] { return false; }, {}};
};

TEST_F(DoctorReport, EmptyLibrary)
{
    // The whole text is compared, so a new, moved or reworded line shows up here. An empty library
    // still gets its first-page timing, but no search line and no list of what the panel would
    // show.
    EXPECT_EQ(reported(),
        "Tavrix — diagnostics\n"
        "\n"
        "  ✓ Accessibility        available (X11, XTEST)\n"
        "  ✓ Secure input         off\n"
        "  ✓ Open at login        off\n"
        "  ✓ Capture              running\n"
        "  ✓ Excluded apps        " + QString::number(Settings::defaultExclusions().size()) + "\n"
        "  ✓ Retention            30 days\n"
        "  ✓ Library              0 items, SIZE\n"
        "  ✓ First page           T ms for 0 rows (budget 16 ms)\n"
        "\n"
        "Ready — press Super+Shift+V.\n");
}

TEST_F(DoctorReport, ListsWhatThePanelShowsWithSafeTitles)
{
    // The pinned item is the oldest of the four and must still be listed first; the others follow
    // from newest to oldest.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    add("Pinned but older", now - 7200, true);
    // Too long for the list: its first 58 characters are shown, then an ellipsis.
    add(QString(70, QLatin1Char('x')), now - 60);
    // Escape and bell characters in copied text could retitle or recolour the terminal the report
    // is printed in, so each must come out as U+FFFD.
    add("bad \x1b]0;owned\x07 title", now - 30);
    add("Hey", now);
    const QString text = reported();
    // The query is the newest title's first graphemes, here all three of them.
    EXPECT_TRUE(text.contains("  ✓ Search               T ms, 1 hits for \"Hey\" (budget 16 ms)\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(
        "\nWhat Super+Shift+V would show:\n"
        "  Ctrl+1  Pinned but older\n"
        "  Ctrl+2  Hey\n"
        "  Ctrl+3  bad \uFFFD]0;owned\uFFFD title\n"
        "  Ctrl+4  " + QString(58, QLatin1Char('x')) + "…\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x1b)));
    EXPECT_FALSE(text.contains("Composed list"));
}

TEST_F(DoctorReport, SettingsLines)
{
    // Zero means no limit. A negative number is shown just as it is stored, not corrected or
    // hidden.
    const struct { qint64 retention; const char* shown; } cases[] = {{0, "forever"}, {-5, "-5 days"}, {365, "365 days"}};
    for (const auto& c : cases) {
        defaults->setInteger(Settings::historyRetentionDaysKey, c.retention);
        EXPECT_TRUE(reported().contains(QStringLiteral("  ✓ Retention            %1\n").arg(c.shown))) << c.shown;
    }
    settings->setExcludedBundleIDs({});
    EXPECT_TRUE(reported().contains("  ✓ Excluded apps        0\n"));
}

TEST_F(DoctorReport, Verdict)
{
    const char* ready = "\nReady — press Super+Shift+V.\n";
    const char* limited = "\nWorking, with limits. See the lines marked ✗ above.\n";
    const struct {
        Accessibility::Access access;
        bool captureEnabled;
        bool paused;
        const char* verdict;
        const char* captureLine;
    } cases[] = {
        {Accessibility::Access::granted, true, false, ready, "  ✓ Capture              running\n"},
        {Accessibility::Access::wayland, true, false, limited, "  ✓ Capture              running\n"},
        {Accessibility::Access::waylandKeyboard, true, false, ready, "  ✓ Capture              running\n"},
        {Accessibility::Access::granted, false, false, limited, "  ✗ Capture              off in settings\n"},
        {Accessibility::Access::granted, true, true, limited, "  ✗ Capture              paused\n"},
    };
    // The same defaults and settings serve all the rounds, so each round sets all three inputs and
    // none is left over from the one before.
    for (const auto& c : cases) {
        probes.pasteAccess = [&] { return c.access; };
        defaults->setBool(Settings::captureEnabledKey, c.captureEnabled);
        // A pause is stored as the time it ends, so a time in the distant future stands for a
        // pause that is still on, and no value for none.
        settings->setPausedUntil(c.paused ? std::optional<double>(Settings::distantFuture) : std::nullopt);
        const QString text = reported();
        EXPECT_TRUE(text.endsWith(c.verdict)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.captureLine)) << text.toStdString();
    }
    // Secure input and login never enter the verdict.
    probes.pasteAccess = [] { return Accessibility::Access::noXTest; };
    // The last round left capture paused. That does not disturb this check or the two after it,
    // since they look at the accessibility line alone.
    EXPECT_TRUE(reported().contains("  ✗ Accessibility        NOT available: no XTEST (paste degrades to copy)\n"));
    probes.pasteAccess = [] { return Accessibility::Access::waylandKeyboard; };
    EXPECT_TRUE(reported().contains("  ✓ Accessibility        available (Wayland, typed by the compositor)\n"));
    probes.pasteAccess = [] { return Accessibility::Access::wayland; };
    EXPECT_TRUE(reported().contains("  ✗ Accessibility        NOT available: this Wayland desktop lets no program type (paste degrades to copy)\n"));
    probes.pasteAccess = [] { return Accessibility::Access::granted; };
    probes.keyboardGrab = [] { return SessionProbe::KeyboardGrab::held; };
    probes.opensAtLogin = [] { return true; };
    // Capture has to be put back on and the pause lifted, or the verdict below would be the
    // limited one whatever the other probes say.
    defaults->setBool(Settings::captureEnabledKey, true);
    settings->setPausedUntil(std::nullopt);
    const QString text = reported();
    EXPECT_TRUE(text.contains("  ✗ Secure input         ON (some app is capturing keys)\n"));
    EXPECT_TRUE(text.contains("  ✓ Open at login        on\n"));
    // Still ready, with the keyboard held by another program and opening at login switched on.
    EXPECT_TRUE(text.endsWith(ready));
}

// Fixed: the report opened (so made) a library where there was none, and told capture from its own
// settings, "running" and "Ready" with no Tavrix running at all.
TEST_F(DoctorReport, MakesNoLibraryWhereThereIsNone)
{
    // Replaces the library made in SetUp with a folder that does not exist. The report must still
    // finish with status 0, which reported() checks.
    paths = LibraryPaths{dir.filePath("none")};
    const QString text = reported();
    EXPECT_TRUE(text.contains("  ✓ Library              none yet: Tavrix makes it when it first starts\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("First page")) << text.toStdString();
    // Looking must not create anything, not even the library's root folder.
    EXPECT_FALSE(QFileInfo::exists(paths.root));
}

TEST_F(DoctorReport, CaptureIsWhatTheRunningTavrixSays)
{
    using State = Doctor::RunningTavrix::State;
    using Capture = Settings::CaptureState;
    const char* ready = "\nReady — press Super+Shift+V.\n";
    const char* limited = "\nWorking, with limits. See the lines marked ✗ above.\n";
    // Three answers are told apart: no Tavrix, one that is silent, and one that replies. A reply
    // may still lack the capture state, which is then reported as unknown. Not running has a
    // verdict of its own, because starting Tavrix is what the user must do first.
    const struct {
        Doctor::RunningTavrix running;
        const char* tavrixLine;
        const char* captureLine;
        const char* verdict;
    } cases[] = {
        {{State::notRunning, {}}, "  ✗ Tavrix               not running\n", "  ✗ Capture              none: Tavrix is not running\n",
            "\nNot ready: Tavrix is not running. Start it (tavrix), then run this report again.\n"},
        {{State::silent, {}}, "  ✗ Tavrix               running, but does not answer\n",
            "  ✗ Capture              unknown: Tavrix did not say\n", limited},
        {{State::answered, {}}, "  ✓ Tavrix               running\n", "  ✗ Capture              unknown: Tavrix did not say\n", limited},
        {{State::answered, Capture::running}, "  ✓ Tavrix               running\n", "  ✓ Capture              running\n", ready},
        {{State::answered, Capture::paused}, "  ✓ Tavrix               running\n", "  ✗ Capture              paused\n", limited},
        {{State::answered, Capture::off}, "  ✓ Tavrix               running\n", "  ✗ Capture              off in settings\n", limited},
    };
    for (const auto& c : cases) {
        // The probe holds a reference to this round's case, so it must be replaced before it is
        // called in another round.
        probes.running = [&] { return c.running; };
        // The report's own settings say "running" throughout: they do not count.
        const QString text = reported();
        EXPECT_TRUE(text.contains(c.tavrixLine)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.captureLine)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.verdict)) << text.toStdString();
    }
}

TEST_F(DoctorReport, SessionLineSaysHowEachPartWorks)
{
    // The fixture sets no session probe, so there is no such line yet.
    EXPECT_FALSE(reported().contains("Session"));
    probes.session = [] {
        return SessionSummary::Summary{"Wayland (gnome-shell)", "copies made in X11 windows only", "by the desktop", "copy only", false,
            "told for X11 windows only", true, true};
    };
    const QString text = reported();
    // The four parts stand on lines of their own, indented by 25 columns so that they begin under
    // the values of the other lines.
    EXPECT_TRUE(text.contains("  ✗ Session              Wayland (gnome-shell)\n"
                              "                         capture: copies made in X11 windows only\n"
                              "                         summon: by the desktop\n"
                              "                         paste: copy only\n"
                              "                         source: told for X11 windows only\n")) << text.toStdString();
    // The session's limits are said; they do not change the verdict, which paste and capture make.
    EXPECT_TRUE(text.endsWith("\nReady — press Super+Shift+V.\n")) << text.toStdString();
}

// Where no shortcut can be bound (sway, whose config binds none for Tavrix) or there is no display at all,
// the report does not end by telling the user to press one; with no display it claims no capture.
TEST_F(DoctorReport, SaysNoShortcutOrDisplayWhereThereIsNone)
{
    // What this compositor offers: a way to watch the clipboard and a way to type. Capture and
    // paste therefore work, and the missing shortcut is the only limit left.
    WaylandSession::Offers sway;
    sway.wlrDataControl = true;
    sway.virtualKeyboard = true;
    const struct {
        const char* label;
        SessionSummary::Facts facts;
        Accessibility::Access access;
        const char* captureLine;
        const char* verdict;
    } cases[] = {
        {"sway without a binding", {true, "sway", sway, true, true}, Accessibility::Access::waylandKeyboard,
            "  ✓ Capture              running\n",
            "\nWorking, with limits: no shortcut opens Tavrix here yet. Bind one in the desktop's settings that runs "
            "tavrix --open (see “summon” above).\n"},
        {"no display", {}, Accessibility::Access::otherDisplay, "  ✗ Capture              none: no display to watch\n",
            "\nWorking, with limits. See the lines marked ✗ above.\n"},
    };
    // The fixture's settings say that capture is running in both rounds, so it is the session
    // facts that take the claim away when there is no display.
    for (const auto& c : cases) {
        probes.pasteAccess = [&] { return c.access; };
        probes.session = [&] { return SessionSummary::describe(c.facts); };
        const QString text = reported();
        EXPECT_TRUE(text.contains(c.captureLine)) << c.label << ":\n" << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.verdict)) << c.label << ":\n" << text.toStdString();
        // Searches the whole text, not only its end, so a "Ready" printed anywhere fails the test.
        EXPECT_FALSE(text.contains("Ready")) << c.label;
    }
    probes.session = [] { return SessionSummary::describe({}); };
    probes.pasteAccess = [] { return Accessibility::Access::otherDisplay; };
    // With no display there is no X server to lack the extension, so the accessibility line must
    // not blame it.
    EXPECT_FALSE(reported().contains("XTEST"));
}

// Fixed: with a bindsym line in sway's configuration the report still said no shortcut opens Tavrix. The
// keys sway binds are the ones to press, whatever shortcut Tavrix keeps.
TEST_F(DoctorReport, OnSwayTheVerdictNamesTheKeysItsConfigurationBinds)
{
    // The empty braces leave all offers off; the next line turns on the two that capture and paste
    // need.
    SessionSummary::Facts facts{true, "sway", {}, true, true};
    facts.offers.wlrDataControl = facts.offers.virtualKeyboard = true;
    // A binding is the pair of the keys as shown to the user and the configuration line they came
    // from. The report uses the first in the heading and the verdict, and both in the summon line.
    facts.swayBindings = std::vector<SwayBindings::Binding>{{"Super+V", "bindsym $mod+v exec tavrix --open"}};
    probes.pasteAccess = [] { return Accessibility::Access::waylandKeyboard; };
    probes.session = [&] { return SessionSummary::describe(facts); };
    // The heading checked below is printed only when there is something to list, so the library
    // needs an item.
    add("one", 1700000000);
    const QString text = reported();
    EXPECT_TRUE(text.contains("summon: Super+V, bound in sway's configuration (bindsym $mod+v exec tavrix --open)\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nWhat Super+V would show:\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nReady — press Super+V.\n")) << text.toStdString();
}

TEST_F(DoctorReport, UnopenableLibraryEndsAfterItsLine)
{
    paths = LibraryPaths{dir.filePath("blocked")};
    // The folder cannot be created while a plain file has its name, so opening the library fails
    // whatever rights the user has.
    QFile blocker(paths.root); // a file where the library folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString text = reported({"tavrix", "--doctor"}, 1);
    EXPECT_TRUE(text.contains("  ✗ Library              could not open: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n"));
    // Nine lines: the title, a blank line, six lines about the desktop and the settings, and the
    // library line. Nothing follows the failure, neither timings nor a verdict.
    EXPECT_EQ(text.count('\n'), 9);
}

TEST_F(DoctorReport, ALibraryThatFailsItsIntegrityCheckIsMarked)
{
    // Damage in the item table ends the report with status 1. Damage in an index alone leaves the
    // items readable, so the status stays 0 and only the mark on the library line tells of it.
    const struct { DamagedLibrary::Page page; int status; } cases[] = {
        {DamagedLibrary::Page::leaf, 1},  // the item table cannot be read: the library is not opened
        {DamagedLibrary::Page::index, 0}, // only an index: the items still read, and the check finds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.page));
        // Clears away the library from SetUp or from the round before, so that the damaged one is
        // made in an empty place.
        QDir(paths.root).removeRecursively();
        DamagedLibrary::make(paths, 36, c.page);
        // Calls the report itself instead of reported(), whose masking would cut away the text
        // this test looks for.
        QString text;
        QTextStream out(&text);
        EXPECT_EQ(Doctor::report(LaunchOptions({"tavrix", "--doctor"}), paths, *settings, probes, out), c.status);
        out.flush();
        const qsizetype at = text.indexOf("Library");
        // indexOf gives -1 when the word is absent, and the line could not be cut out from there.
        ASSERT_GE(at, 0) << text.toStdString();
        // Steps back over the two blanks, the mark and the blank after it, four characters in all,
        // to the start of the line, then keeps the text up to the line break.
        const QString line = text.mid(at - 4).section('\n', 0, 0);
        EXPECT_TRUE(line.startsWith("  ✗ Library")) << line.toStdString();
        EXPECT_TRUE(line.contains("damaged, fails its integrity check: ")) << line.toStdString();
        // The item count can be given only when the items could be read, which is the case with
        // status 0.
        if (c.status == 0) {
            EXPECT_TRUE(line.contains("36 items, ")) << line.toStdString();
        }
    }
}

TEST(DoctorLines, LabelsArePaddedOrCutToTwentyCharacters)
{
    EXPECT_EQ(Doctor::line("Capture", "running", true), "  ✓ Capture              running\n");
    // The cut falls after "longer" and its blank, the twentieth character. The separating blank
    // follows, hence two blanks before the value.
    EXPECT_EQ(Doctor::line("A label much longer than twenty", "v", false), "  ✗ A label much longer  v\n");
    // Width is counted in characters as a reader sees them. The thumb with its skin tone takes
    // four UTF-16 units but counts as one, so the label is 9 wide and gets 11 blanks of padding
    // and the separator.
    EXPECT_EQ(Doctor::line("Ünïcödé 👍🏽", "v", true), "  ✓ Ünïcödé 👍🏽            v\n");
    // Tab, U+0085 and delete are all control characters, from three different ranges, and each is
    // replaced by one mark, so the length stays the same.
    EXPECT_EQ(Doctor::printable(QString("a\tb\u0085c\u007f")), QString("a\uFFFDb\uFFFDc\uFFFD"));
}

TEST(DoctorLines, ComposedListNamesTheLatestRowOfARepeatedID)
{
    ClipItem first;
    first.id = "3F2A9C1B-0000-0000-0000-000000000000";
    first.text = "Design is how it works.";
    ClipItem link;
    link.id = "9C41D2E7-0000-0000-0000-000000000000";
    link.kind = ItemKind::link;
    link.text = "https://example.org/a/very/long/address/that/goes/past/forty";
    std::vector<PanelModel::Section> sections(2);
    // Only the first section gets a title; the second prints a dash in its place.
    sections[0].title = "Pinned";
    sections[0].items = {first};
    // Row numbers run on from one section to the next, so the link is row 1. The repeated item at
    // row 2 points back to row 0, and the one at row 3 points to row 2, the latest before it, not
    // to the first.
    sections[1].items = {link, first, first};
    // Ids are cut to their first eight characters and titles to forty, which is why the link ends
    // after "address/".
    EXPECT_EQ(Doctor::composedList(sections),
        "\nComposed list:\n"
        "  [Pinned]\n"
        "     0  id=3F2A9C1B  text        Design is how it works.\n"
        "  [—]\n"
        "     1  id=9C41D2E7  link        https://example.org/a/very/long/address/\n"
        "  ⚠️ 2  id=3F2A9C1B DUPLICATE of row 0  Design is how it works.\n"
        "  ⚠️ 3  id=3F2A9C1B DUPLICATE of row 2  Design is how it works.\n"
        "\n  4 rows, 2 duplicate ids\n");
}

} // namespace

// A disk that fails the read of one page used to crash the doctor before it printed anything (SIGBUS
// in a memory-mapped read), and a failed read of the full-text index was called damage ("malformed").
TEST_F(DoctorReport, APageTheDiskCannotReadIsReportedAsAReadError)
{
    // In this style the child starts the test program anew and runs this test again up to the exit
    // check, instead of going on from a bare fork. The child thus has a fixture and a library of
    // its own, and threads of the parent cannot upset it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct { const char* name; DamagedLibrary::Page page; } cases[] = {
        {"a page of the items", DamagedLibrary::Page::leaf},
        {"a page of the search index", DamagedLibrary::Page::fullText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(paths.root).removeRecursively();
        // A sound library: the fault is put into the reading, not into the file, so calling it
        // damaged would be wrong.
        DamagedLibrary::fill(paths, 36);
        const DamagedLibrary::Place place = DamagedLibrary::place(paths, c.page);
        // Pages are numbered from 1, so page 3 with pages of 4096 bytes starts at byte 8192. The
        // report must name this very offset.
        const qint64 offset = qint64(place.page - 1) * place.pageSize;
        // Run in a child, so that a crash while reading fails this check instead of ending the
        // whole test run. The child prints the library line for the failure message and tells the
        // result by its exit status, 0 when the line names the read error.
        EXPECT_EXIT(
            {
                FaultyDisk disk;
                disk.failReads(paths.databaseFile(), offset, place.pageSize);
                QString text;
                QTextStream out(&text);
                Doctor::report(LaunchOptions({"tavrix", "--doctor"}), paths, *settings, probes, out);
                out.flush();
                const QString line = text.mid(text.indexOf("Library") - 4).section('\n', 0, 0);
                std::fprintf(stderr, "%s\n", qUtf8Printable(line));
                const bool named = line.startsWith("  ✗ Library") && !line.contains("damaged") && !line.contains("malformed")
                    && line.contains(QStringLiteral("could not read the library: I/O error at byte %1 (page %2) of %3")
                                         .arg(offset).arg(place.page).arg(paths.databaseFile()));
                std::_Exit(named ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// With few file handles left (12 allowed in all), the doctor used to call a sound library "damaged,
// fails its integrity check". However many are left, a sound library is never called damaged.
TEST_F(DoctorReport, ALibraryThatCannotBeOpenedForItsCheckIsNeverCalledDamaged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DamagedLibrary::fill(paths, 36);
    // The limit on file handles holds for the whole process, so it is lowered only in a child,
    // which reports through its exit status and prints the report that went wrong.
    EXPECT_EXIT(
        {
            // One report first, with file handles to spare. The undefined-behaviour sanitizer checks the type
            // of an object the first time it meets that type, reading the object's type table through a
            // pipe; with no file handle left for the pipe it calls a sound object invalid. After the first
            // report every type met below is one it has already checked.
            {
                QString text;
                QTextStream out(&text);
                Doctor::report(LaunchOptions({"tavrix", "--doctor"}), paths, *settings, probes, out);
            }
            const int open = int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
            bool sound = true;
            for (int more = 0; more <= 24 && sound; ++more) {
                rlimit limit{};
                getrlimit(RLIMIT_NOFILE, &limit);
                // The limit is one more than the highest handle number allowed. With 8 handles
                // open and more at 3 it becomes 11, so numbers 0 to 10 may be used. Raising it one
                // at a time makes the shortage strike at a different step of the report in each
                // round.
                limit.rlim_cur = rlim_t(open + more);
                // Only the soft limit is lowered. The hard one stays as it was, and a process may
                // raise its soft limit up to that again without special rights.
                setrlimit(RLIMIT_NOFILE, &limit);
                QString text;
                QTextStream out(&text);
                // The returned status is ignored on purpose: with too few handles the report may
                // well fail to open the library, and only the word "damaged" counts against it.
                Doctor::report(LaunchOptions({"tavrix", "--doctor"}), paths, *settings, probes, out);
                out.flush();
                // Lifts the limit before the next round and before anything is printed, so the
                // shortage covers the report alone.
                limit.rlim_cur = limit.rlim_max;
                setrlimit(RLIMIT_NOFILE, &limit);
                if (text.contains("damaged")) {
                    std::fprintf(stderr, "with %d more file handles: %s\n", more, qUtf8Printable(text));
                    sound = false;
                }
            }
            std::_Exit(sound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
