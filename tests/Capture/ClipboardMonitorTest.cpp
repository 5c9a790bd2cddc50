/*
 * Drives a running clipboard monitor against a fake pasteboard and a fake workspace, and checks
 * what ends up in a real library on disk. A typical test starts the monitor, puts contents on the
 * pasteboard, then turns the event loop until the library holds an expected total or a poll has
 * passed. Totals build up within a test, so table-driven tests raise their count only for copies
 * that should be stored. Copies that should be left out are given a poll of their own, or are
 * followed by a marker text that must arrive. The settings and the workspace are shared by the
 * whole process, so they are set up and put back around each test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <algorithm>
#include <deque>
#include <mutex>

#include "Capture/CaptureNotifier.h"
#include "Capture/ClipboardMonitorFixture.h"
#include "Support/FakePasteboard.h"
#include "Support/FakeWorkspace.h"
#include "Support/ImageBytes.h"
#include "Support/LogCapture.h"

namespace {

// Gives each picture in a test its own dimensions, so the size of the stored image tells which of
// the offered formats was taken.
QByteArray imageBytes(const char* format, int width, int height)
{
    return ImageBytes::solidBytes(width, height, Qt::magenta, format, QImage::Format_RGB32);
}

// Copies the string's UTF-16 code units as they lie in memory, so the bytes are little-endian on a
// little-endian host. Each unit takes two bytes, hence the doubled size; "ab" gives four bytes.
// Neither a byte order mark nor a terminator is added.
QByteArray utf16le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Answers each frontmost query with the next application in the list, then keeps the last one.
class ScriptedWorkspace : public Workspace {
public:
    // The list must hold at least one answer, since each query reads the front element without
    // checking for an empty list.
    explicit ScriptedWorkspace(std::deque<FrontmostApplication> answers) : answers_(std::move(answers)) {}
    FrontmostApplication frontmostApplication() const override
    {
        // Reading and advancing the script happen under one lock, so queries from different
        // threads can't receive the same step twice or disturb the list.
        std::lock_guard lock(mutex_);
        FrontmostApplication next = answers_.front();
        // With {A, B} the first query answers A and removes it; later ones find a single element
        // and go on answering B.
        if (answers_.size() > 1)
            answers_.pop_front();
        return next;
    }

private:
    // Both members are mutable because a query is const in the interface, yet has to use up an
    // answer.
    mutable std::mutex mutex_;
    mutable std::deque<FrontmostApplication> answers_;
};

// Adds the fakes to the fixture's store and service. The monitor is not started here: a test does
// that itself, so it can first prepare what the clipboard or the workspace shows at the start.
class ClipboardMonitorTest : public ClipboardMonitorFixture {
protected:
    void SetUp() override
    {
        ClipboardMonitorFixture::SetUp();
        Workspace::setShared(&workspace);
    }
    void TearDown() override
    {
        // The monitor goes first, while the workspace it may ask is still installed. Only then is
        // the shared pointer cleared, so that it doesn't outlive the member it points to.
        ClipboardMonitorFixture::TearDown();
        Workspace::setShared(nullptr);
    }

    // Copies a plain text and waits for it: everything copied before it has been dealt with by then.
    std::optional<ClipItem> copyMarker(const QString& text, size_t expectedCount)
    {
        // The expected count is the library's total, not the number of new items. An unwanted item
        // may fill that total before the marker does, so a test that must rule one out also looks
        // at the stored texts.
        pasteboard.setForeignText(text);
        return waitForItems(expectedCount);
    }

    // The monitor is handed a plain pointer to this object, so it has to be destroyed in TearDown,
    // before the test's own members go.
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
};

} // namespace

TEST_F(ClipboardMonitorTest, ReadsTheBestFormatFirst)
{
    const QByteArray tiff = imageBytes("TIFF", 30, 10);
    const QByteArray png = imageBytes("PNG", 8, 8);
    // An empty text or title means the stored item must have none, while an empty image size skips
    // the picture checks. Several rows list the lesser format first, so taking formats in the
    // order offered would fail.
    const struct {
        const char* label;
        PasteboardSnapshot contents;
        ItemKind kind;
        std::optional<QString> text;
        // A link's title comes from the text copied with it, by its first line: "Docs\nmore" gives
        // "Docs". Where the text is the address itself or blank, the address supplies one, such as
        // "example.net" or "Only".
        std::optional<QString> title;
        std::optional<QSize> imageSize;
    } cases[] = {
        {"a file beats an image and a text",
            {{{"text/uri-list", "# comment\r\nfile:///tmp/report.pdf\r\n"}, {"image/png", png},
                {"text/plain", "report.pdf"}}},
            ItemKind::file, "/tmp/report.pdf", std::nullopt, std::nullopt},
        {"TIFF is converted before PNG is taken", {{{"image/png", png}, {"image/tiff", tiff}}}, ItemKind::image,
            std::nullopt, std::nullopt, QSize(30, 10)},
        {"undecodable TIFF leaves the PNG", {{{"image/tiff", "not a tiff"}, {"image/png", png}}}, ItemKind::image,
            std::nullopt, std::nullopt, QSize(8, 8)},
        {"a link copied with its text", {{{"text/plain", "Docs\nmore"}, {"text/uri-list", "https://Example.com/docs\r\n"}}},
            ItemKind::link, "https://Example.com/docs", "Docs", std::nullopt},
        {"a browser's link with its title",
            {{{"text/plain", "Read me"}, {"text/x-moz-url", utf16le("https://example.org/read\nRead me")}}},
            ItemKind::link, "https://example.org/read", "Read me", std::nullopt},
        {"an address copied as itself",
            {{{"text/plain", "https://example.net/a/12345"}, {"text/uri-list", "https://example.net/a/12345"}}},
            ItemKind::link, "https://example.net/a/12345", "example.net", std::nullopt},
        {"blank text with an address", {{{"text/plain", "  "}, {"text/uri-list", "https://example.com/only"}}},
            ItemKind::link, "https://example.com/only", "Only", std::nullopt},
        {"a file manager's copy", {{{"x-special/gnome-copied-files", "copy\nfile:///tmp/a%20b.txt"}}}, ItemKind::file,
            "/tmp/a b.txt", std::nullopt, std::nullopt},
        {"an unreadable list does not make a link", {{{"text/plain", "words"}, {"text/uri-list", "::not an address"}}},
            ItemKind::text, "words", std::nullopt, std::nullopt},
        {"a colour", {{{"text/plain;charset=utf-8", " #ff8800 "}}}, ItemKind::color, "#FF8800", std::nullopt,
            std::nullopt},
    };
    startMonitor(&pasteboard);
    size_t count = 0;
    for (const auto& c : cases) {
        pasteboard.setForeign(c.contents);
        const auto item = waitForItems(++count);
        ASSERT_TRUE(item) << c.label;
        EXPECT_EQ(item->kind, c.kind) << c.label;
        EXPECT_EQ(item->text, c.text) << c.label;
        EXPECT_EQ(item->title, c.title) << c.label;
        // A stored picture must be PNG whatever was offered. In the TIFF row, 30 by 10 shows the
        // TIFF was converted; 8 by 8 would mean the PNG beside it was taken.
        if (c.imageSize) {
            EXPECT_EQ(item->uti, QString("public.png")) << c.label;
            // The blob path is relative to the library's root. If it is absent, the reader gets
            // the folder itself, which fails the checks below without dereferencing an empty
            // optional.
            QImageReader reader(store->paths().root + "/" + item->blobPath.value_or(""));
            EXPECT_EQ(reader.format(), "png") << c.label;
            EXPECT_EQ(reader.size(), *c.imageSize) << c.label;
        }
    }
}

TEST_F(ClipboardMonitorTest, NeverReadsConcealedClippings)
{
    startMonitor(&pasteboard);
    // Every marker the monitor knows, each with a value that says secret and one that does not: the
    // marker alone conceals.
    const QStringList markers = {"org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType",
        "org.nspasteboard.AutoGeneratedType", "de.tollersvane.TransientPasteboardType", "com.typeit4me.clipping",
        "Pasteboard generator type", "com.agilebits.onepassword", "com.apple.finder.noderef",
        "x-kde-passwordManagerHint"};
    // Compared as sets, so order doesn't matter, but a marker added to or dropped from the monitor
    // fails here until this list is changed too.
    EXPECT_EQ(QSet<QString>(markers.begin(), markers.end()),
        QSet<QString>(ClipboardMonitor::concealedTypes().begin(), ClipboardMonitor::concealedTypes().end()));
    for (const QString& marker : markers) {
        for (const QByteArray value : {"secret", "public"}) {
            pasteboard.setForeign({{{"text/plain", "hunter2"}, {marker, value}}});
            // The baseline is taken before the event loop turns, so reads made by the coming poll
            // fall after it.
            const int readsBefore = pasteboard.dataReads();
            EXPECT_TRUE(waitForPolls(1));
            // Asking that no data was read is stricter than asking that nothing was stored: the
            // marker has to be noticed from the offered types alone.
            EXPECT_EQ(pasteboard.dataReads(), readsBefore) << marker.toStdString();
        }
    }
    // Nine markers with two values each make eighteen concealed copies, yet the marker text must
    // be the first item in the library.
    ASSERT_TRUE(copyMarker("after the secrets", 1));
    EXPECT_TRUE(store->search("hunter2").empty());
}

TEST_F(ClipboardMonitorTest, TakesOnlyNewCopiesAndNotItsOwnWrites)
{
    pasteboard.setForeignText("there before the start");
    // Started after the first text is in place, so that text counts as already seen and not as a
    // new copy.
    startMonitor(&pasteboard);
    // Two copies within one tick make one item, of the second.
    pasteboard.setForeignText("first of two");
    // The event loop doesn't turn between these two calls, so the poll finds only the second text.
    pasteboard.setForeignText("second of two");
    auto item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("second of two"));

    auto own = new QMimeData;
    own->setText("written by Tavrix");
    pasteboard.write(own);
    item = copyMarker("copied by someone", 2);
    ASSERT_TRUE(item);
    for (const ClipItem& stored : items())
        EXPECT_NE(stored.text, QString("written by Tavrix"));
    // Items come newest first, so the back is the oldest one, where a text taken at the start
    // would sit.
    EXPECT_NE(items().back().text, QString("there before the start"));
}

// Where the clipboard announces its changes, each one is taken as it comes, in its order; a repeat, a
// copy made while paused and Tavrix's own write are left out as by the poll.
TEST_F(ClipboardMonitorTest, TakesEachAnnouncedChangeInItsOrder)
{
    // Set before the start, because the monitor then runs without a poll timer, as the check below
    // confirms.
    pasteboard.setAnnouncesChanges(true);
    pasteboard.setForeignText("there before the start");
    startMonitor(&pasteboard);
    EXPECT_EQ(monitor->timer(), nullptr);
    // Four changes are made with no turn of the event loop between them, and three items are
    // expected: the repeated "second" adds none.
    for (const char* text : {"first", "second", "second", "third"})
        pasteboard.setForeignText(text);
    // Stored before the pause: a capture that runs once the pause has begun is passed over.
    ASSERT_TRUE(waitForItems(3));
    auto own = new QMimeData;
    own->setText("written by Tavrix");
    pasteboard.write(own);
    Settings::shared().pause(std::nullopt);
    // The pause, this copy and the resume follow each other without the event loop turning, so the
    // copy must be left out although capture is on again by the time the loop runs.
    pasteboard.setForeignText("while paused");
    Settings::shared().setPausedUntil(std::nullopt);
    pasteboard.setForeignText("fourth");
    ASSERT_TRUE(waitForItems(4));
    std::vector<ClipItem> stored = items();
    // Puts the oldest first, so the list can be compared in copying order; the library itself
    // answers newest first.
    std::sort(stored.begin(), stored.end(), [](const ClipItem& a, const ClipItem& b) { return a.createdAt < b.createdAt; });
    QStringList texts;
    // An item without text shows up as "?" and so fails the comparison instead of being passed
    // over.
    for (const ClipItem& item : stored)
        texts << item.text.value_or("?");
    EXPECT_EQ(texts, QStringList({"first", "second", "third", "fourth"}));
}

TEST_F(ClipboardMonitorTest, PassesOverCopiesWhileCaptureIsOff)
{
    startMonitor(&pasteboard);
    Settings& settings = Settings::shared();
    // Each switch is paired with its undo, so every row begins with capture fully on and tests one
    // setting alone.
    const struct { const char* label; std::function<void()> off; std::function<void()> on; } switches[] = {
        {"paused", [&] { settings.pause(std::nullopt); }, [&] { settings.setPausedUntil(std::nullopt); }},
        {"capture off", [&] { settings.defaults().setBool(Settings::captureEnabledKey, false); },
            [&] { settings.defaults().setBool(Settings::captureEnabledKey, true); }},
        {"clipboard capture off", [&] { settings.defaults().setBool(Settings::captureClipboardKey, false); },
            [&] { settings.defaults().setBool(Settings::captureClipboardKey, true); }},
    };
    size_t count = 0;
    for (const auto& s : switches) {
        s.off();
        pasteboard.setForeignText(QString("while ") + s.label);
        EXPECT_TRUE(waitForPolls(1));
        s.on();
        // Polls once more after switching back on while the skipped text is still on the
        // clipboard, so a copy picked up late would be caught.
        EXPECT_TRUE(waitForPolls(1));
        const auto item = copyMarker(QString("after ") + s.label, ++count);
        ASSERT_TRUE(item) << s.label;
        // The text matters as well as the count: a late capture of the "while" text could reach
        // the expected total before the marker does.
        EXPECT_EQ(item->text, QString("after ") + s.label);
    }
}

TEST_F(ClipboardMonitorTest, PassesOverACopyWhilePausedEvenWithNoPollBeforeTheResume)
{
    startMonitor(&pasteboard);
    Settings& settings = Settings::shared();
    // A stalled main loop: the pause, the copy and the resume all come before the next poll.
    monitor->stop();
    // With the monitor stopped, no poll can see the paused state. After the restart the setting
    // already says capture is on, and the copy must still be passed over.
    settings.pause(std::nullopt);
    pasteboard.setForeignText("copied while paused");
    settings.setPausedUntil(std::nullopt);
    monitor->start();
    EXPECT_TRUE(waitForPolls(1));
    const auto item = copyMarker("copied after the resume", 1);
    ASSERT_TRUE(item);
    for (const ClipItem& stored : items())
        EXPECT_NE(stored.text, QString("copied while paused"));
}

TEST_F(ClipboardMonitorTest, SkipsExcludedApplicationsAndCreditsTheProgramThatCopied)
{
    // The first three rows rely on this identity being among the default exclusions that the
    // fixture's SetUp installs.
    const FrontmostApplication vault{"KeePassXC", QString("org.keepassxc.KeePassXC"), "Passwords", 5};
    const FrontmostApplication editor{"Text Editor", QString("org.gnome.TextEditor"), "notes", 6};
    const FrontmostApplication tavrix{"Tavrix", QString("app.tavrix.Tavrix"), "Tavrix", 7};
    const FrontmostApplication screenshots{"Screenshot", QString("org.gnome.Screenshot"), std::nullopt, 8};
    // An application with no details, which says that the copy came from no known application.
    // That differs from an empty optional in the table, which leaves the copying program unstated.
    const FrontmostApplication nobody{};
    const struct {
        const char* label;
        FrontmostApplication front;
        std::optional<FrontmostApplication> copying; // none: the front application's own copy
        bool stored;
        // Empty for a stored row means the item must be credited to nobody, not that the check is
        // skipped. A script's copy must not be credited to the editor that happens to be in front.
        std::optional<QString> identity;
        std::optional<QString> name;
    } cases[] = {
        {"an excluded application's copy", vault, std::nullopt, false, std::nullopt, std::nullopt},
        {"a script's copy while an excluded application is in front", vault, nobody, false, std::nullopt, std::nullopt},
        {"an excluded application's copy from behind", editor, vault, false, std::nullopt, std::nullopt},
        {"the editor's copy", editor, std::nullopt, true, "org.gnome.TextEditor", "Text Editor"},
        {"a script's copy while the editor is in front", editor, nobody, true, std::nullopt, std::nullopt},
        {"a script's copy while Tavrix is in front", tavrix, nobody, true, std::nullopt, std::nullopt},
        {"a copy Tavrix cannot trace while it is in front", tavrix, std::nullopt, true, std::nullopt, std::nullopt},
        {"a screenshot tool's copy while Tavrix is in front", tavrix, screenshots, true, "org.gnome.Screenshot",
            "Screenshot"},
    };
    startMonitor(&pasteboard);
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both answers are in place before the copy, so the poll that finds it can't see the
        // previous row's applications.
        workspace.setFrontmost(c.front);
        workspace.setCopying(c.copying);
        pasteboard.setForeignText(QString::fromUtf8(c.label));
        if (!c.stored) {
            // Lets the monitor look at the copy while this row's applications still hold;
            // otherwise the next row would replace both before the poll.
            EXPECT_TRUE(waitForPolls(1));
            continue;
        }
        const auto item = waitForItems(++count);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text, QString::fromUtf8(c.label));
        EXPECT_EQ(item->source.appBundleID, c.identity);
        EXPECT_EQ(item->source.appName, c.name);
    }
    // Five of the eight rows are stored, so a skipped copy that slipped in late would make the
    // total too high.
    EXPECT_EQ(store->count(), qint64(count));
}

TEST_F(ClipboardMonitorTest, AttachesTheBrowserPageOnlyWhileTheBrowserIsInFront)
{
    const FrontmostApplication firefox{"Firefox", QString("firefox"), "Example Domain — Mozilla Firefox", 10};
    const FrontmostApplication terminal{"Terminal", QString("org.gnome.Terminal"), "~", 11};
    const PasteboardSnapshot copy{{{"text/plain", "some words on a page"},
        {"text/x-moz-url-priv", utf16le("https://www.example.com/article")}}};
    workspace.setFrontmost(firefox);
    startMonitor(&pasteboard);

    pasteboard.setForeign(copy);
    auto item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->source.url, QString("https://www.example.com/article"));
    EXPECT_EQ(item->source.domain, QString("example.com"));
    EXPECT_EQ(item->source.pageTitle, QString("Example Domain"));

    // The browser is in front at the tick but another application by the time the page is attached.
    ScriptedWorkspace switching({firefox, terminal});
    // Installed right before the copy because the first query uses up the Firefox answer and later
    // ones get the terminal. A query made in between would shift the script.
    Workspace::setShared(&switching);
    pasteboard.setForeign({{{"text/plain", "other words"}, {"text/x-moz-url-priv", utf16le("https://example.com/b")}}});
    item = waitForItems(2);
    ASSERT_TRUE(item);
    // The copy is still credited to Firefox from the first answer; only the page details are
    // dropped once the terminal is in front.
    EXPECT_EQ(item->source.appBundleID, QString("firefox"));
    EXPECT_EQ(item->source.url, std::nullopt);
    EXPECT_EQ(item->source.pageTitle, std::nullopt);
    // The monitor runs on until TearDown, while the scripted workspace ends with this function, so
    // the fixture's workspace has to be back first.
    Workspace::setShared(&workspace);
}

TEST_F(ClipboardMonitorTest, LetsBadClipboardsPass)
{
    startMonitor(&pasteboard);
    pasteboard.setForeign({{{"text/plain", "never arrives"}}});
    // Each bad clipboard gets its own poll. Without it, the next contents would replace this one
    // before the monitor had looked.
    pasteboard.makeUnreadable("text/plain");
    EXPECT_TRUE(waitForPolls(1));
    pasteboard.setForeign({{{"image/png", "png"}}});
    // The size is only reported: the data is three bytes long, so the refusal has to come from the
    // announced size.
    pasteboard.setReportedSize("image/png", 200LL * 1000 * 1000);
    EXPECT_TRUE(waitForPolls(1));
    // Not valid UTF-8: 0xC3 opens a two-byte sequence but a space follows, and 0xFF never occurs
    // in UTF-8.
    pasteboard.setForeign({{{"text/plain", QByteArray("caf\xc3 \xff ok")}}});
    EXPECT_TRUE(waitForPolls(1));
    // Readable this time but 10,485,760 characters long, so the length is what keeps it out.
    pasteboard.setForeign({{{"text/plain", QByteArray(10 * 1024 * 1024, 'x')}}});
    EXPECT_TRUE(waitForPolls(1));
    ASSERT_TRUE(copyMarker("still capturing", 1));
}

// Fixed: STRING (Latin-1, as X11 defines it) was read as UTF-8, so "café" came back garbled, and text
// offered as UTF-8 that is not was stored as replacement characters. Each format is now decoded by its
// own encoding; malformed UTF-8 gives way to another text format, and with none the copy is skipped.
TEST_F(ClipboardMonitorTest, DecodesEachTextFormatByItsOwnEncoding)
{
    // Broken early, where 0xC3 and 0xE8 lack their continuation bytes, and then for 200,000 bytes
    // more. Even so, a single log line is expected when nothing else can be read.
    const QByteArray malformed = QByteArray("caf\xc3 cr\xe8me ") + QByteArray(200000, '\xff');
    const struct {
        const char* label;
        PasteboardSnapshot contents;
        std::optional<QString> text; // none: skipped with a log line
    } cases[] = {
        {"Latin-1 only", {{{"STRING", "caf\xe9 cr\xe8me"}}}, QString::fromUtf8("café crème")},
        {"UTF-8 before Latin-1", {{{"STRING", "caf\xe9"}, {"UTF8_STRING", "caf\xc3\xa9 au lait"}}},
            QString::fromUtf8("café au lait")},
        {"malformed UTF-8 beside Latin-1", {{{"UTF8_STRING", malformed}, {"STRING", "caf\xe9 noir"}}},
            QString::fromUtf8("café noir")},
        {"malformed UTF-8 beside good UTF-8",
            {{{"text/plain;charset=utf-8", malformed}, {"text/plain", "plain words"}}}, QString("plain words")},
        {"malformed UTF-8 alone", {{{"UTF8_STRING", malformed}}}, std::nullopt},
        {"a sequence cut off at the end", {{{"text/plain;charset=utf-8", "caf\xc3"}}}, std::nullopt},
    };
    startMonitor(&pasteboard);
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each row, so the count of log lines below covers this copy alone.
        LogCapture log("app.tavrix.capture");
        pasteboard.setForeign(c.contents);
        if (!c.text) {
            EXPECT_TRUE(waitForPolls(1));
            // The count stays as the earlier rows left it, which shows that no text with
            // replacement characters was stored.
            EXPECT_EQ(store->count(), qint64(count));
            EXPECT_EQ(log.lines().filter("is not UTF-8").size(), 1);
            continue;
        }
        const auto item = waitForItems(++count);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text, c.text);
    }
}

// Fixed: a copy too large to keep was dropped with a log line only. The user is now told why, as a copy
// that cannot be stored is (once for a cause until a copy is stored again, by CaptureFailureNotice).
TEST_F(ClipboardMonitorTest, SaysWhenACopyIsTooLargeToKeep)
{
    std::mutex mutex;
    QStringList causes;
    // Connected without a receiver object, so the lambda runs directly in whichever thread emits
    // the signal. That is why the list needs the mutex.
    const QMetaObject::Connection watch = QObject::connect(
        &CaptureNotifier::shared(), &CaptureNotifier::didFailToStore, [&](const QString& cause) {
            std::lock_guard lock(mutex);
            causes << cause;
        });
    const QString longText = CaptureService::textTooLongNotice();
    const struct {
        const char* label;
        QString type;
        QByteArray bytes;
        // Lets a row claim 60 MB with one byte of data. The three million characters are real,
        // because that row tests the text's own length.
        qint64 reportedSize; // 0: the bytes' own
        QString cause;
    } cases[] = {
        {"60 MB of text", "text/plain", "x", 60'000'000, longText},
        {"three million characters", "text/plain;charset=utf-8", QByteArray(3'000'000, 'y'), 0, longText},
        {"a 200 MB image", "image/png", "png", 200'000'000, "Images over 100 MB are not kept."},
    };
    startMonitor(&pasteboard);
    int told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pasteboard.setForeign({{{c.type, c.bytes}}});
        if (c.reportedSize)
            pasteboard.setReportedSize(c.type, c.reportedSize);
        ++told;
        // The lock is taken anew for each try and released between tries, so the emitting thread
        // can get in to add its cause.
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(mutex);
            return causes.size() >= told;
        }));
        std::lock_guard lock(mutex);
        // The first two rows have the same cause, yet each must be told: the signal comes once per
        // refused copy, and repeats are not held back at this point.
        EXPECT_EQ(causes.size(), told);
        EXPECT_EQ(causes.last(), c.cause);
    }
    EXPECT_EQ(store->count(), 0);
    // The notifier is shared and outlives the test, while the lambda refers to this function's
    // mutex and list.
    QObject::disconnect(watch);
}

// One line that is not an address makes the whole list unusable, even after a good entry. Empty
// input is different: it is a readable list with no entries, so the result is an empty vector and
// not an empty optional.
TEST(ClipboardMonitorUriList, ReadsEntriesOnlyWhenAllAreAddresses)
{
    const struct { QByteArray bytes; std::optional<std::vector<QString>> entries; } cases[] = {
        {"file:///a\r\n# comment\r\nhttps://b.example/\r\n", std::vector<QString>{"file:///a", "https://b.example/"}},
        {"file:///a\nnot an address\n", std::nullopt},
        {"", std::vector<QString>{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipboardMonitor::uriListEntries(c.bytes), c.entries) << c.bytes.toStdString();
}
