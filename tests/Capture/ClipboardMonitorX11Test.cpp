#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QImageReader>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <thread>
#include <limits>

#include "Capture/ClipboardMonitorFixture.h"
#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"
#include "Support/X11ClipboardOwner.h"
#include "Support/X11TestWindow.h"
#include "Support/ImageBytes.h"
#include "Support/LogCapture.h"
#include "Support/MainThreadStallMeter.h"

// The whole road of a copy on a real X server: another process owns the clipboard, the monitor reads it
// through the X11 clipboard and the item lands in a real library.
namespace {

QByteArray pngBytes(int width, int height)
{
    return ImageBytes::solidBytes(width, height, Qt::blue, "PNG");
}

class ClipboardMonitorX11Test : public ClipboardMonitorFixture {
protected:
    // Waits until the monitor has looked at the last copy: its change reaches this process within a poll
    // or so, and then a poll looks. What a look sends to the capture queue is stored before a later copy.
    void letTheMonitorLook() { EXPECT_TRUE(waitForPolls(3)); }

    std::optional<ClipItem> copyAndWait(const QByteArray& text, size_t expectedCount)
    {
        EXPECT_TRUE(Xclip::copy(text));
        return waitForItems(expectedCount);
    }
};

} // namespace

TEST_F(ClipboardMonitorX11Test, StoresWhatAnotherProcessCopies)
{
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("meeting notes");
    notes.close();
    const QByteArray png = pngBytes(24, 16);
    const struct {
        const char* label;
        QByteArray bytes;
        QString target;
        ItemKind kind;
        std::optional<QString> text;
    } cases[] = {
        {"text", "Plain words from a terminal", "", ItemKind::text, "Plain words from a terminal"},
        {"indented lines", "    indented code();\n    next();\n\n", "", ItemKind::text,
            "    indented code();\n    next();\n\n"},
        {"address with a line break", " https://github.com/apple/swift\n", "", ItemKind::link, "https://github.com/apple/swift"},
        {"image", png, "image/png", ItemKind::image, std::nullopt},
        {"file list", QUrl::fromLocalFile(notes.fileName()).toEncoded() + "\r\n", "text/uri-list", ItemKind::file,
            notes.fileName()},
        {"colour", "#1d1d1f", "", ItemKind::color, "#1D1D1F"},
    };
    startMonitor();
    size_t count = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(Xclip::copy(c.bytes, c.target)) << c.label;
        const auto item = waitForItems(++count);
        ASSERT_TRUE(item) << c.label;
        EXPECT_EQ(item->kind, c.kind) << c.label;
        EXPECT_EQ(item->text, c.text) << c.label;
        if (c.kind == ItemKind::image) {
            QFile blob(store->paths().root + "/" + item->blobPath.value_or("?"));
            ASSERT_TRUE(blob.open(QIODevice::ReadOnly));
            EXPECT_EQ(blob.readAll(), png);
            EXPECT_EQ(item->metadata.at("width"), "24");
        }
        if (c.kind == ItemKind::link) {
            EXPECT_EQ(item->metadata.at("service"), "github");
            EXPECT_EQ(item->title, QString("apple/swift"));
        }
    }
}

TEST_F(ClipboardMonitorX11Test, LeavesOutWhatWasThereAtTheStartAndItsOwnWrites)
{
    const qint64 before = Pasteboard::general().changeCount();
    ASSERT_TRUE(Xclip::copy("there before the start"));
    ASSERT_TRUE(waitUntil([&] { return Pasteboard::general().changeCount() > before; }));
    startMonitor();
    letTheMonitorLook();
    auto own = new QMimeData;
    own->setText("written by Tavrix");
    Pasteboard::general().write(own);
    letTheMonitorLook();
    const auto item = copyAndWait("copied afterwards", 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("copied afterwards"));
}

TEST_F(ClipboardMonitorX11Test, NeverStoresAPasswordManagersCopy)
{
    startMonitor();
    for (const QByteArray value : {"secret", "public"}) {
        X11ClipboardOwner owner(X11ClipboardOwner::Formats{
            {"text/plain;charset=utf-8", "hunter2"}, {"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", value}});
        ASSERT_TRUE(owner.isValid());
        letTheMonitorLook();
    }
    ASSERT_TRUE(copyAndWait("an ordinary copy", 1));
    EXPECT_TRUE(store->search("hunter2").empty());
    EXPECT_EQ(store->count(), 1);
}

TEST_F(ClipboardMonitorX11Test, SkipsCopiesWhileAnExcludedApplicationIsInFront)
{
    startMonitor();
    X11TestWindow keyring({"keepassxc", "KeePassXC", "org.keepassxc.KeePassXC", "", "Passwords"});
    keyring.activate();
    ASSERT_TRUE(waitUntil([&] {
        return Workspace::shared().frontmostApplication().identity == QString("org.keepassxc.KeePassXC");
    }));
    ASSERT_TRUE(Xclip::copy("copied from the vault"));
    letTheMonitorLook();

    X11TestWindow editor({"gnome-text-editor", "Gnome-text-editor", "org.gnome.TextEditor", "", "notes"});
    editor.activate();
    ASSERT_TRUE(waitUntil([&] {
        return Workspace::shared().frontmostApplication().identity == QString("org.gnome.TextEditor");
    }));
    const auto item = copyAndWait("copied while the editor is in front", 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("copied while the editor is in front"));
    EXPECT_EQ(item->source.appBundleID, std::nullopt); // xclip's, not the editor's
}

// Fixed: text offered only as STRING (Latin-1) was stored garbled, and malformed UTF-8 as replacement
// characters.
TEST_F(ClipboardMonitorX11Test, ReadsLatin1TextAndSkipsMalformedUtf8)
{
    startMonitor();
    ASSERT_TRUE(Xclip::copy("caf\xe9 cr\xe8me", "STRING"));
    auto item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString::fromUtf8("café crème"));

    const QByteArray malformed(200000, '\xff');
    {
        LogCapture log("app.tavrix.capture");
        X11ClipboardOwner owner(X11ClipboardOwner::Formats{{"UTF8_STRING", malformed}});
        letTheMonitorLook();
        EXPECT_EQ(store->count(), 1);
        EXPECT_EQ(log.lines().filter("is not UTF-8").size(), 1);
    }
    X11ClipboardOwner both(X11ClipboardOwner::Formats{{"UTF8_STRING", malformed}, {"STRING", "na\xefve"}});
    item = waitForItems(2);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString::fromUtf8("naïve"));
}

// A copy is credited to the program whose window holds the clipboard: to the window in front only when
// that window is of the same program. A windowless program's copy (xclip's) names no application, and
// one made while a window of Tavrix's is in front is stored all the same.
TEST_F(ClipboardMonitorX11Test, CreditsACopyToTheProgramThatMadeIt)
{
    QWidget tavrixWindow; // a window of this process: one of Tavrix's own
    tavrixWindow.resize(200, 100);
    X11TestWindow editor({"scribble", "Scribble", "", "", "notes"});
    X11TestWindow viewer({"viewer", "Viewer", "", "", "a picture", 4242});
    using Window = X11ClipboardOwner::Window;
    enum class Front { editor, tavrix, owner };
    const struct {
        const char* label;
        Front front;
        std::optional<Window> owner; // none: xclip's copy
        std::optional<QString> identity;
    } cases[] = {
        {"xclip in front of an editor", Front::editor, std::nullopt, std::nullopt},
        {"xclip in front of Tavrix", Front::tavrix, std::nullopt, std::nullopt},
        {"a named owner in front of Tavrix", Front::tavrix, Window{"snapper", "Snapper", std::nullopt, false}, "Snapper"},
        {"an owner of the viewer's process", Front::editor, Window{"", "", 4242, false}, "Viewer"},
        {"an application's copy from its own window", Front::owner, Window{"counter", "Counter", {}, true}, "Counter"},
    };
    startMonitor();
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.front == Front::editor) {
            editor.activate();
            ASSERT_TRUE(waitUntil([&] { return Workspace::shared().frontmostApplication().identity == QString("Scribble"); }));
        } else if (c.front == Front::tavrix) {
            tavrixWindow.show();
            tavrixWindow.activateWindow();
            ASSERT_TRUE(waitUntil(
                [&] { return Workspace::shared().frontmostApplication().identity == Workspace::ownIdentity(); }));
        }
        std::optional<X11ClipboardOwner> owner;
        const QByteArray text = c.label;
        if (c.owner)
            owner.emplace(X11ClipboardOwner::Formats{{"UTF8_STRING", text}}, X11ClipboardOwner::Behaviour::answers,
                QStringList(), *c.owner);
        else
            ASSERT_TRUE(Xclip::copy(text));
        const auto item = waitForItems(++count);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text, QString(c.label));
        EXPECT_EQ(item->source.appBundleID, c.identity);
        EXPECT_EQ(item->source.appName, c.identity);
        tavrixWindow.hide();
    }
}

TEST_F(ClipboardMonitorX11Test, NeverCatchesUpACopyMadeWhilePaused)
{
    startMonitor();
    Settings::shared().pause(std::nullopt);
    ASSERT_TRUE(Xclip::copy("copied while paused"));
    letTheMonitorLook();
    Settings::shared().setPausedUntil(std::nullopt);
    letTheMonitorLook();
    EXPECT_EQ(store->count(), 0);
    const auto item = copyAndWait("copied after the pause", 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("copied after the pause"));
}

TEST_F(ClipboardMonitorX11Test, SurvivesHugeSilentVanishingAndMalformedClipboards)
{
    startMonitor();
    size_t stored = 0;

    // A 200 MB image is not read; the library is untouched and capture goes on.
    QFile huge(dir.filePath("huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(pngBytes(4, 4));
    ASSERT_TRUE(huge.resize(200LL * 1000 * 1000));
    huge.close();
    ASSERT_TRUE(Xclip::copyFile(huge.fileName(), "image/png"));
    letTheMonitorLook();
    ASSERT_TRUE(copyAndWait("after the huge image", ++stored));

    // An owner that never answers, and one that disappears.
    {
        X11ClipboardOwner silent(X11ClipboardOwner::Formats{{"UTF8_STRING", "never sent"}},
            X11ClipboardOwner::Behaviour::silent);
        letTheMonitorLook();
    }
    {
        X11ClipboardOwner vanishing(X11ClipboardOwner::Formats{{"UTF8_STRING", "gone"}});
        vanishing.vanish();
        letTheMonitorLook();
    }
    ASSERT_TRUE(copyAndWait("after the silent owners", ++stored));

    // Text offered as UTF-8 that is not, and ten megabytes of text (over the length limit), are skipped.
    ASSERT_TRUE(Xclip::copy(QByteArray("caf\xc3 na\xefve \xff\xfe end")));
    letTheMonitorLook();
    ASSERT_TRUE(Xclip::copy(QByteArray(10 * 1024 * 1024, 'x')));
    letTheMonitorLook();
    const auto last = copyAndWait("the last copy", ++stored);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text, QString("the last copy"));

    // Everything stored reads back whole.
    const auto all = items();
    ASSERT_EQ(all.size(), stored);
    for (const ClipItem& item : all)
        EXPECT_EQ(store->item(item.id), item);
}

// Fixed: the clipboard was sampled every 0.35 s, so of copies made faster than that most were lost, and
// the first copy waited for the next sample. Each change the X server announces is now read while it
// is current, in the order the changes came.
TEST_F(ClipboardMonitorX11Test, StoresEveryCopyOfAQuickRun)
{
    startMonitor();
    EXPECT_EQ(monitor->timer(), nullptr); // nothing is sampled
    // Another program copies four times a second (faster than the old sample), whatever this thread is
    // doing. bench/copy-stream measures faster runs: a loaded machine may hold a copy up past its successor.
    constexpr int copies = 20;
    std::vector<std::unique_ptr<X11ClipboardOwner>> owners(copies);
    std::thread copier([&] {
        auto due = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; ++i) {
            std::this_thread::sleep_until(due);
            owners[i] = std::make_unique<X11ClipboardOwner>(
                X11ClipboardOwner::Formats{{"UTF8_STRING", "quick copy " + QByteArray::number(i)}});
            due += std::chrono::milliseconds(250);
        }
    });
    waitUntil([&] { return store->count() >= copies; }, 30000);
    copier.join();
    const auto stored = items(); // newest first
    EXPECT_EQ(stored.size(), size_t(copies));
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[stored.size() - 1 - i].text, QString("quick copy %1").arg(i));
    owners.clear();
}

// Fixed: the first copy's look read every installed desktop entry on the main thread before it asked
// for the copy, and a copy that came meanwhile superseded it unread. A desktop with many programs
// installed stands for it here: thousands of entries take longer to read than the 100 ms between two
// copies.
TEST_F(ClipboardMonitorX11Test, KeepsTheFirstCopyWhenASecondFollowsItClosely)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QDir(data.path()).mkpath("applications"));
    for (int i = 0; i < 6000; ++i) {
        QFile entry(data.filePath(QString("applications/org.example.Program%1.desktop").arg(i)));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QString("[Desktop Entry]\nType=Application\nName=Program %1\nExec=program%1 %U\n"
                            "Icon=program%1\nStartupWMClass=Program%1\n").arg(i).toUtf8());
    }
    const std::optional<QByteArray> dataDirs =
        qEnvironmentVariableIsSet("XDG_DATA_DIRS") ? std::optional(qgetenv("XDG_DATA_DIRS")) : std::nullopt;
    qputenv("XDG_DATA_DIRS", data.path().toUtf8() + ":/usr/share");

    startMonitor();
    monitor->finishQueuedWork(); // what the monitor readies as it starts, as the application does at launch
    std::unique_ptr<X11ClipboardOwner> first, second;
    std::thread copier([&] {
        first = std::make_unique<X11ClipboardOwner>(X11ClipboardOwner::Formats{{"UTF8_STRING", "the first copy"}});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        second = std::make_unique<X11ClipboardOwner>(X11ClipboardOwner::Formats{{"UTF8_STRING", "the second copy"}});
    });
    waitUntil([&] { return store->count() >= 2; }, 10000);
    copier.join();
    monitor->finishQueuedWork();
    std::vector<std::optional<QString>> texts;
    for (const ClipItem& item : items())
        texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::optional<QString>>{"the second copy", "the first copy"}));
    first.reset();
    second.reset();
    if (dataDirs)
        qputenv("XDG_DATA_DIRS", *dataDirs);
    else
        qunsetenv("XDG_DATA_DIRS");
}

// Fixed: each of these owners froze the interface for one to five seconds while the monitor waited on it
// on the main thread, and a 60 MB text was read whole only to be dropped. Now their contents are read on
// the capture queue, an owner silent for 0.3 s has its copy skipped and is not asked again for that change,
// a text too long to store is not read, and only a text reply counts as text.
TEST_F(ClipboardMonitorX11Test, MisbehavingOwnersNeverHoldTheInterface)
{
    using Behaviour = X11ClipboardOwner::Behaviour;
    const QByteArray numbers(286 * 4, '\x07');
    const QByteArray huge(60 * 1000 * 1000, 'x');
    const struct {
        const char* label;
        Behaviour behaviour;
        QByteArray bytes;
        bool skippedAsSilent;
    } cases[] = {
        {"never answers", Behaviour::silent, "never sent", true},
        {"answers only with its formats", Behaviour::answersOnlyFormatList, "never sent", true},
        {"stalls a transfer in pieces", Behaviour::stallsInPieces, "never finished", true},
        {"sends a byte a second", Behaviour::trickles, "one byte at a time", true},
        {"answers text with numbers", Behaviour::answersAsNumbers, numbers, false},
        {"offers 60 MB of text", Behaviour::answers, huge, false},
    };
    startMonitor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Waiting on the owner would stall the interface at every change; a machine under heavy load may
        // stall it once on its own, so a case that stalls is tried once more, and its better try counts.
        qint64 stall = std::numeric_limits<qint64>::max();
        for (int attempt = 0; attempt < 2 && stall >= 150; ++attempt) {
            LogCapture log("app.tavrix.capture");
            X11ClipboardOwner owner(
                X11ClipboardOwner::Formats{{"text/plain;charset=utf-8", c.bytes}, {"UTF8_STRING", c.bytes}}, c.behaviour);
            ASSERT_TRUE(owner.isValid());
            std::optional<MainThreadStallMeter> meter(std::in_place);
            letTheMonitorLook();
            // Long enough for the 0.3 s of silence to run out however late the queue got to it.
            QTest::qWait(1000);
            qint64 longest = meter->longestMilliseconds();
            EXPECT_EQ(store->count(), 0);
            if (c.bytes.size() > ClipboardMonitor::maximumTextBytes) {
                EXPECT_EQ(owner.bytesSent(), 0); // its announced size was enough
            }
            EXPECT_EQ(log.lines().filter("the copy is skipped").size(), c.skippedAsSilent ? 1 : 0);

            // The same change is not waited on again, not even on the main thread for a paste's snapshot.
            const int asked = owner.formatListRequests() + owner.contentRequests();
            meter.emplace();
            if (c.skippedAsSilent) {
                EXPECT_TRUE(Pasteboard::general().snapshot().isEmpty());
                EXPECT_EQ(owner.formatListRequests() + owner.contentRequests(), asked);
            }
            stall = std::min(stall, std::max(longest, meter->longestMilliseconds()));
            owner.vanish();
            letTheMonitorLook(); // at the owner's departure, before the next one comes
        }
        EXPECT_LT(stall, 150);
    }
    const auto item = copyAndWait("after the misbehaving owners", 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QString("after the misbehaving owners"));
}
