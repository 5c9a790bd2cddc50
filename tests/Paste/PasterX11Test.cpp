#include <gtest/gtest.h>

#include "App/PlatformServices.h"
#include "Paste/Paster.h"
#include "Platform/Pasteboard.h"
#include "Platform/WindowFocus.h"
#include "Store/ClipStore.h"
#include "Support/HelperProcess.h"
#include "Support/MainThreadStallMeter.h"
#include "Support/X11ClipboardOwner.h"
#include "Platform/PasteboardContents.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <limits>

// Pasting into another application on a real X server: the target is a second process with a text field,
// the earlier clipboard belongs to a third one, keys are typed and held through XTest.
namespace {

using Outcome = Paster::Outcome;

// A process of the paste test helper.
class Helper : public HelperProcess {
public:
    explicit Helper(const QStringList& arguments) : HelperProcess(PASTE_TARGET_PROGRAM, arguments) {}
};

// What another client reads from the clipboard now, as `xclip` sees it. The event loop keeps running
// meanwhile, since Tavrix may be the owner that has to answer.
QByteArray clipboardAs(const QString& target)
{
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", target});
    QDeadlineTimer deadline(10000);
    while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    return xclip.readAllStandardOutput();
}

void run(const QStringList& command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    process.waitForFinished();
}

class PasterX11Test : public ::testing::Test {
protected:
    QTemporaryDir library;
    std::shared_ptr<ClipStore> store = std::make_shared<ClipStore>(LibraryPaths{library.path()});
    Paster paster{ItemActions(store, PlatformServices::opener()), &PlatformServices::pasterServices};
    std::unique_ptr<WindowFocus> focus = PlatformServices::windowFocus();
    ClipItem item;
    QWidget panel; // stands in for Tavrix's panel, which has the focus when an item is chosen

    std::optional<Helper> earlier;
    std::optional<Helper> target;
    WindowFocus::WindowId targetWindow = 0;

    void SetUp() override
    {
        item.id = ClipItem::makeID();
        item.text = "the item";
        item.createdAt = item.updatedAt = 1700000000;
        store->insert(item);

        offerEarlier();

        target.emplace(QStringList{"--field"});
        const auto id = target->waitForLine("window ");
        ASSERT_TRUE(id);
        targetWindow = WindowFocus::WindowId(id->toULongLong());

        panel.setWindowTitle("Tavrix panel");
        panel.resize(300, 200);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        focusPanel();
        ASSERT_FALSE(focus->hasFocus(targetWindow));
    }

    static bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        while (!condition() && !deadline.hasExpired())
            QTest::qWait(10);
        return condition();
    }

    std::optional<Outcome> pasteAndWait()
    {
        std::optional<Outcome> final;
        paster.paste(item, targetWindow, false, [&](Outcome o) { final = o; });
        waitFor([&] { return final.has_value(); });
        return final;
    }

    void focusPanel()
    {
        focus->activate(WindowFocus::WindowId(panel.winId()));
        ASSERT_TRUE(waitFor([&] { return focus->hasFocus(WindowFocus::WindowId(panel.winId())); }));
    }

    // One paste from the panel into the target: true when the target received the item. On a heavily
    // loaded machine the window manager may take longer than the paster waits for the focus, or the target
    // may read the clipboard only after the earlier contents are back; such an attempt has to be honest
    // about it, and the caller tries again.
    bool pasteReachesTarget(const std::function<void()>& beforePaste = {})
    {
        focusPanel();
        if (clipboardAs("text/plain") != "earlier")
            offerEarlier();
        if (beforePaste)
            beforePaste();
        const auto outcome = pasteAndWait();
        if (outcome == Outcome::focusNotTaken || outcome == Outcome::keysHeld) {
            EXPECT_EQ(clipboardAs("text/plain"), "the item");
            EXPECT_EQ(target->nextText(500), std::nullopt);
            return false;
        }
        EXPECT_EQ(outcome, Outcome::pasted);
        const auto text = target->nextText();
        if (text == QString("the item"))
            return true;
        EXPECT_EQ(text, QString("earlier")); // read only after `unreadWait`, when the earlier contents were back
        return false;
    }

    void offerEarlier()
    {
        earlier.reset();
        earlier.emplace(QStringList{"--offer", "earlier"});
        ASSERT_TRUE(earlier->waitForLine("offered"));
        ASSERT_TRUE(waitFor([] { return clipboardAs("text/html") == "<b>earlier</b>"; }));
    }

    void expectEarlierClipboardBack()
    {
        EXPECT_TRUE(waitFor([] { return clipboardAs("text/plain") == "earlier"; }));
        EXPECT_EQ(clipboardAs("text/html"), "<b>earlier</b>");
        EXPECT_EQ(clipboardAs("x-kde-passwordManagerHint"), "secret");
        EXPECT_TRUE(clipboardAs("TARGETS").contains("org.nspasteboard.ConcealedType"));
    }
};

} // namespace

constexpr int attempts = 3;

TEST_F(PasterX11Test, PastesIntoTheWindowThatWasInFrontAndPutsTheEarlierClipboardBack)
{
    bool reached = false;
    for (int i = 0; i < attempts && !reached; ++i)
        reached = pasteReachesTarget();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(focus->hasFocus(targetWindow));
    expectEarlierClipboardBack();
    EXPECT_TRUE(store->item(item.id)->lastAccessedAt.has_value());
}

// Fixed: the earlier clipboard came back 0.4 s after the keystroke, so a window that asked for the item
// later (an editor on a busy machine) pasted the earlier contents instead; then it came back at the
// window's first read, so a window that reads in steps (a browser: one format, then another) got the
// earlier contents at its second read. They come back once the window has read the item, however late,
// and then read nothing more for a while; another program reading it first (xclip here) does not count.
TEST_F(PasterX11Test, TheEarlierClipboardComesBackOnlyOnceTheWindowHasReadTheItem)
{
    const struct {
        const char* label;
        int askAfter;        // milliseconds after the keystroke
        const char* command; // to the field: read once, or twice 0.15 s apart
        int reads;
    } cases[] = {
        {"late", 1500, "paste\n", 1},
        {"in steps", 0, "twice\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        target.reset();
        target.emplace(QStringList{"--field", "--hold"});
        const auto id = target->waitForLine("window ");
        ASSERT_TRUE(id);
        targetWindow = WindowFocus::WindowId(id->toULongLong());
        focusPanel();
        EXPECT_EQ(pasteAndWait(), Outcome::pasted);
        ASSERT_TRUE(target->waitForLine("held")); // the keystroke is in; the field has not asked yet
        QTest::qWait(c.askAfter);
        EXPECT_EQ(clipboardAs("text/plain"), "the item");
        target->process.write(c.command);
        for (int read = 0; read < c.reads; ++read)
            EXPECT_EQ(target->nextText(), QString("the item"));
        expectEarlierClipboardBack();
    }
}

TEST_F(PasterX11Test, AClosedWindowIsNotPastedIntoAndTheItemStaysOnTheClipboard)
{
    target->process.terminate();
    ASSERT_TRUE(target->process.waitForFinished());
    ASSERT_TRUE(waitFor([&] { return !focus->exists(targetWindow); }));
    std::optional<Outcome> final;
    EXPECT_EQ(paster.paste(item, targetWindow, false, [&](Outcome o) { final = o; }), Outcome::copiedOnly);
    EXPECT_EQ(final, Outcome::copiedOnly);
    QTest::qWait(500); // nothing is put back, now or later
    EXPECT_EQ(clipboardAs("text/plain"), "the item");
}

TEST_F(PasterX11Test, HeldShiftDelaysTheKeystrokeUntilItIsReleased)
{
    bool reached = false;
    for (int i = 0; i < attempts && !reached; ++i) {
        reached = pasteReachesTarget([] {
            run({"xdotool", "keydown", "shift"});
            QTimer::singleShot(300, [] { run({"xdotool", "keyup", "shift"}); });
        });
        QTest::qWait(400); // the release has happened, whatever the attempt's outcome
    }
    ASSERT_TRUE(reached);
    expectEarlierClipboardBack();
}

TEST_F(PasterX11Test, ShiftHeldTooLongMeansCopiedOnlyAndNothingTyped)
{
    run({"xdotool", "keydown", "shift"});
    EXPECT_EQ(pasteAndWait(), Outcome::keysHeld);
    run({"xdotool", "keyup", "shift"});
    QTest::qWait(500); // nothing is put back, now or later
    EXPECT_EQ(target->nextText(500), std::nullopt); // not even as Ctrl+Shift+V
    EXPECT_EQ(clipboardAs("text/plain"), "the item");
}

// Fixed: a browser lists image/tiff beside a copied image and refuses it when asked, and that one refusal
// kept the earlier clipboard from coming back at all.
TEST_F(PasterX11Test, TheEarlierClipboardComesBackWithoutTheFormatItsOwnerRefused)
{
    const X11ClipboardOwner::Formats formats = {
        {"text/plain;charset=utf-8", "earlier"},
        {"image/tiff", "never handed over"},
        {"text/html", "<b>earlier</b>"},
        {"x-kde-passwordManagerHint", "secret"},
    };
    std::optional<X11ClipboardOwner> refusing;
    bool reached = false;
    for (int i = 0; i < attempts && !reached; ++i) {
        reached = pasteReachesTarget([&] {
            earlier.reset();
            refusing.reset();
            refusing.emplace(formats, X11ClipboardOwner::Behaviour::answers, QStringList{"image/tiff"});
            ASSERT_TRUE(waitFor([] { return clipboardAs("text/html") == "<b>earlier</b>"; }));
        });
    }
    ASSERT_TRUE(reached);
    EXPECT_TRUE(waitFor([] { return clipboardAs("text/plain;charset=utf-8") == "earlier"; }));
    EXPECT_EQ(clipboardAs("text/html"), "<b>earlier</b>");
    EXPECT_EQ(clipboardAs("x-kde-passwordManagerHint"), "secret");
    EXPECT_FALSE(clipboardAs("TARGETS").contains("image/tiff"));
}

// Fixed: the earlier contents were read with the 0.3 s a capture waits for an owner's answer. An owner
// that paused longer (wl-copy on a loaded machine) was taken to hang, every format of it was skipped, and
// nothing came back after the paste, silently.
TEST_F(PasterX11Test, TheEarlierClipboardOfAnOwnerThatPausesComesBack)
{
    const X11ClipboardOwner::Formats formats = {{"text/plain;charset=utf-8", "earlier"}, {"text/html", "<b>earlier</b>"}};
    std::optional<X11ClipboardOwner> pausing;
    bool reached = false;
    for (int i = 0; i < attempts && !reached; ++i) {
        reached = pasteReachesTarget([&] {
            earlier.reset();
            pausing.reset();
            const qint64 before = Pasteboard::general().changeCount();
            pausing.emplace(formats, X11ClipboardOwner::Behaviour::pausesOnce);
            ASSERT_TRUE(pausing->isValid());
            ASSERT_TRUE(waitFor([&] { return Pasteboard::general().changeCount() != before; }));
        });
    }
    ASSERT_TRUE(reached);
    EXPECT_TRUE(waitFor([] { return clipboardAs("text/plain;charset=utf-8") == "earlier"; }));
    EXPECT_EQ(clipboardAs("text/html"), "<b>earlier</b>");
}

// Fixed: a link went out as text/uri-list, which a browser hands to a web page as files with no text.
TEST_F(PasterX11Test, APastedLinkIsOfferedAsTextFirst)
{
    ClipItem link = item;
    link.kind = ItemKind::link;
    link.text = "https://example.com/a?b=c";
    link.title = "Example";
    std::optional<Outcome> final;
    paster.paste(link, std::nullopt, false, [&](Outcome o) { final = o; }); // no window: it stays copied
    ASSERT_EQ(final, Outcome::copiedOnly);
    ASSERT_TRUE(waitFor([] { return clipboardAs("text/plain") == "https://example.com/a?b=c"; }));
    QStringList offered;
    for (const QByteArray& name : clipboardAs("TARGETS").split('\n')) {
        static const QList<QByteArray> protocol = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", ""};
        if (!protocol.contains(name.trimmed()))
            offered << QString::fromUtf8(name.trimmed());
    }
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_TRUE(PasteboardContents::isTextType(offered.first())) << offered.join(",").toStdString();
    EXPECT_FALSE(offered.contains("text/uri-list"));
    EXPECT_TRUE(offered.contains("text/x-moz-url"));
    EXPECT_TRUE(clipboardAs("text/html").contains("href=\"https://example.com/a?b=c\""));
}

// Fixed: before a paste the earlier clipboard was read on the main thread, format after format, each read
// waiting up to 2 s for its owner, so a slow or huge owner froze the interface for seconds.
TEST_F(PasterX11Test, NoClipboardOwnerHoldsTheInterfaceWhileTheEarlierClipboardIsRead)
{
    using Behaviour = X11ClipboardOwner::Behaviour;
    const QByteArray text = "earlier";
    const struct {
        const char* name;
        Behaviour behaviour;
        X11ClipboardOwner::Formats formats;
    } owners[] = {
        {"a 60 MB picture", Behaviour::answers, {{"text/plain;charset=utf-8", text}, {"image/png", QByteArray(60 << 20, 'p')}}},
        {"silent", Behaviour::silent, {{"text/plain;charset=utf-8", text}, {"text/html", "<b>earlier</b>"}}},
        {"lists formats only", Behaviour::answersOnlyFormatList, {{"text/plain;charset=utf-8", text}, {"text/html", text}}},
        {"stalls in pieces", Behaviour::stallsInPieces, {{"image/png", QByteArray(4 << 20, 's')}, {"text/html", text}}},
        {"trickles", Behaviour::trickles, {{"text/plain;charset=utf-8", text}, {"text/html", text}}},
    };
    earlier.reset();
    for (const auto& o : owners) {
        SCOPED_TRACE(o.name);
        // A machine under heavy load may stall the loop once on its own: a case that stalls is tried once
        // more, and its better try counts.
        qint64 stall = std::numeric_limits<qint64>::max();
        for (int attempt = 0; attempt < 2 && stall > 100; ++attempt) {
            const qint64 before = Pasteboard::general().changeCount();
            X11ClipboardOwner owner(o.formats, o.behaviour);
            ASSERT_TRUE(owner.isValid());
            ASSERT_TRUE(waitFor([&] { return Pasteboard::general().changeCount() != before; }));
            focusPanel();

            MainThreadStallMeter meter;
            std::optional<Outcome> final;
            paster.paste(item, targetWindow, false, [&](Outcome outcome) { final = outcome; });
            ASSERT_TRUE(waitFor([&] { return final.has_value(); }));
            target->nextText(2000); // what reached the field is not this test's concern; the restore follows its read
            QTest::qWait(200);
            stall = std::min(stall, meter.longestMilliseconds());
        }
        EXPECT_LE(stall, 100);
    }
}
