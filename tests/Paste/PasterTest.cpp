#include <gtest/gtest.h>

#include "Paste/Paster.h"
#include "Support/FakePasteboard.h"
#include "Support/FakeAccessibility.h"
#include "Support/FakeActionStore.h"
#include "Support/FakeKeySynth.h"
#include "Support/FakeOpener.h"
#include "Support/FakeWindowFocus.h"
#include "Support/ManualClock.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <atomic>
#include <semaphore>

namespace {

constexpr WindowFocus::WindowId target = 0x400007;
constexpr WindowFocus::WindowId panel = 0x600003;
using Outcome = Paster::Outcome;

const PasteboardSnapshot earlier{{{"text/plain;charset=utf-8", "earlier"}, {"text/html", "<b>earlier</b>"},
    {"x-kde-passwordManagerHint", "secret"}, {"org.nspasteboard.ConcealedType", ""}}};

class PasterTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeActionStore> store = std::make_shared<FakeActionStore>();
    std::shared_ptr<FakeAccessibility> accessibility = std::make_shared<FakeAccessibility>();
    std::shared_ptr<FakeWindowFocus> focus = std::make_shared<FakeWindowFocus>();
    std::shared_ptr<FakeKeySynth> keys = std::make_shared<FakeKeySynth>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    FakePasteboard pasteboard;
    Paster paster{ItemActions(store, std::make_shared<FakeOpener>()),
        Paster::Services{accessibility, focus, keys, &pasteboard, clock}};

    ClipItem item;
    std::vector<Outcome> completions;
    std::vector<double> keystrokeTimes;
    // The target asks for the item this long after each keystroke; never when empty.
    std::optional<double> readDelay = 0.1;

    void SetUp() override
    {
        item.id = ClipItem::makeID();
        item.text = "the item";
        focus->windows = {target, panel};
        focus->focused = target;
        pasteboard.setForeign(earlier);
        keys->onSend = [this] {
            keystrokeTimes.push_back(clock->now());
            if (readDelay)
                clock->after(*readDelay, &pasteboard, [this] { pasteboard.readBy(target); });
        };
    }

    Outcome paste(bool plainText = false)
    {
        return paster.paste(item, target, plainText, [this](Outcome o) { completions.push_back(o); });
    }

    bool holdsItem() const { return pasteboard.text() == QString("the item"); }
};

} // namespace

TEST_F(PasterTest, WhenTypingIsNotPossibleTheItemIsOnlyCopied)
{
    const struct {
        Accessibility::Access access;
        Outcome expected;
    } cases[] = {
        {Accessibility::Access::wayland, Outcome::needsAccessibility}, // a compositor that lets no program type
        {Accessibility::Access::otherDisplay, Outcome::copiedOnly},
        {Accessibility::Access::noXTest, Outcome::needsAccessibility},
        // The desktop types once the user allows it in its dialog (GNOME), not yet or not at all.
        {Accessibility::Access::portal, Outcome::needsPermission},
        {Accessibility::Access::portalRefused, Outcome::needsPermission},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.access));
        accessibility->value = c.access;
        completions.clear();
        pasteboard.setForeign(earlier);
        EXPECT_EQ(paste(), c.expected);
        EXPECT_EQ(completions, std::vector{c.expected}); // before return
        clock->advance(2);
        EXPECT_TRUE(holdsItem());
        EXPECT_EQ(keys->pastes, 0);
    }
    EXPECT_EQ(store->touched.size(), std::size(cases));
}

TEST_F(PasterTest, NoWindowOrAClosedOneIsCopiedOnly)
{
    EXPECT_EQ(paster.paste(item, std::nullopt, false, [this](Outcome o) { completions.push_back(o); }),
        Outcome::copiedOnly);
    focus->windows.erase(target);
    EXPECT_EQ(paste(), Outcome::copiedOnly);
    EXPECT_EQ(completions, (std::vector{Outcome::copiedOnly, Outcome::copiedOnly}));
    EXPECT_TRUE(focus->activations.empty());
    EXPECT_TRUE(holdsItem());
    EXPECT_EQ(store->touched, (QStringList{item.id, item.id}));
}

// The window's own paste key is typed; a terminal without one gets no keys at all, not even the focus.
TEST_F(PasterTest, EachWindowGetsItsOwnPasteKey)
{
    focus->focused = panel;
    const struct {
        const char* label;
        WindowApplication application;
        Outcome outcome;
        std::optional<PasteKey> typed;
    } cases[] = {
        {"an editor", {"org.xfce.mousepad", {}, {}}, Outcome::pasted, PasteKey::controlV},
        {"foot", {"foot", {}, {}}, Outcome::pasted, PasteKey::controlShiftV},
        {"xterm", {{}, "xterm", "XTerm"}, Outcome::noPasteKey, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        focus->applications[target] = c.application;
        focus->focused = panel;
        focus->activations.clear();
        completions.clear();
        keys->lastKey.reset();
        pasteboard.setForeign(earlier);
        paste();
        if (c.typed)
            focus->focusAndNotify(target);
        EXPECT_EQ(completions, std::vector{c.outcome});
        EXPECT_EQ(keys->lastKey, c.typed);
        EXPECT_EQ(focus->activations.empty(), !c.typed);
        clock->advance(2);
        EXPECT_EQ(holdsItem(), !c.typed); // the earlier contents come back only after a typed paste
    }
}

TEST_F(PasterTest, AWriteTheClipboardDidNotTakeIsNeitherCopiedNorPasted)
{
    pasteboard.refuseWrites();
    focus->focused = panel;
    bool written = false;
    EXPECT_EQ(paster.paste(item, target, false, [this](Outcome o) { completions.push_back(o); },
                  [&] { written = true; }),
        Outcome::notCopied);
    EXPECT_EQ(completions, std::vector{Outcome::notCopied}); // before return
    EXPECT_FALSE(written); // the panel stays up to say so
    EXPECT_EQ(pasteboard.snapshot(), earlier);
    clock->advance(2);
    EXPECT_EQ(keys->pastes, 0);
    EXPECT_TRUE(focus->activations.empty());
    EXPECT_TRUE(store->touched.isEmpty());
}

TEST_F(PasterTest, TheTargetGetsTheKeyboardOnlyOnceTheItemIsWritten)
{
    focus->focused = panel;
    int writtenCalls = 0;
    paster.paste(item, target, false, [this](Outcome o) { completions.push_back(o); }, [&] {
        ++writtenCalls;
        EXPECT_TRUE(holdsItem() && pasteboard.ownsContents());
        EXPECT_TRUE(focus->activations.empty());
    });
    EXPECT_EQ(writtenCalls, 1);
    EXPECT_EQ(focus->activations, std::vector{target});
}

TEST_F(PasterTest, FocusedWindowGetsTheKeystrokeAtOnceAndTheEarlierContentsComeBack)
{
    EXPECT_EQ(paste(), Outcome::pasted);
    EXPECT_EQ(completions, std::vector{Outcome::pasted});
    EXPECT_EQ(keystrokeTimes, std::vector{100.0});
    EXPECT_TRUE(focus->activations.empty());
    EXPECT_TRUE(holdsItem());
    EXPECT_TRUE(pasteboard.isOwnChange()); // the clipboard watcher takes no new clipping from it
    clock->advance(0.1 + Paster::readQuiet); // the target read the item and nothing more
    EXPECT_EQ(pasteboard.snapshot(), earlier); // every format, the zero-byte marker included, in order
    EXPECT_TRUE(pasteboard.isOwnChange());
    EXPECT_EQ(store->touched, QStringList{item.id});
}

// Fixed: the earlier contents came back at the first read of the item after the keystroke, by anyone: a
// clipboard watcher or the compositor's bridge to XWayland reads each new selection at once, and its
// notice could come after the keystroke; a browser reads in steps. The target then pasted the earlier
// contents. They come back once the paste is over: the target (or, where readers are not named, anyone)
// read the item after the keystroke and then nothing more for `readQuiet`, never sooner than
// `restoreFloor`; after `unreadWait` when nobody asked. Reads that began before the keystroke, and reads
// by another named program, are no part of the paste. Where the platform tells of reads still under way
// (their notice comes once the reader has let go), none is cut short: a GTK 3 field whose read lagged
// dropped it for the earlier contents put back meanwhile, and pasted those; never later than
// `readingLimit`.
TEST_F(PasterTest, TheEarlierContentsComeBackOnlyOnceThePasteIsOver)
{
    constexpr WindowFocus::WindowId manager = 0x800001;
    struct Read {
        double began;     // after the keystroke (negative: before it)
        double announced; // its notice, after the keystroke
        WindowFocus::WindowId reader;
    };
    // A program that reads the clipboard every `gap` seconds until `until`.
    const auto endlessReads = [](double gap, double until) {
        std::vector<Read> reads;
        for (double at = gap; at < until; at += gap)
            reads.push_back({at, at, 0});
        return reads;
    };
    const double quiet = Paster::readQuiet;
    const double floor = std::max(Paster::restoreFloor, quiet);
    const struct {
        const char* label;
        std::vector<Read> reads;
        double restoredAt; // after the keystroke
    } cases[] = {
        {"one read at once", {{0.05, 0.05, target}}, std::max(Paster::restoreFloor, 0.05 + quiet)},
        {"seconds late", {{3.0, 3.0, target}}, 3.0 + quiet},
        {"in steps, as browsers read", {{0.1, 0.1, target}, {0.3, 0.3, target}, {0.3 + quiet * 0.9, 0.3 + quiet * 0.9, target}},
            0.3 + quiet * 1.9},
        {"never", {}, Paster::unreadWait},
        {"a clipboard manager reads first", {{0.02, 0.02, manager}, {2.0, 2.0, target}}, 2.0 + quiet},
        {"only a clipboard manager", {{0.5, 0.5, manager}}, Paster::unreadWait},
        // The watcher's and the bridge's reads of the new selection, whose notices arrive late.
        {"a read begun before the keystroke", {{-0.05, 0.01, target}, {1.2, 1.2, target}}, 1.2 + quiet},
        {"only reads begun before the keystroke", {{-0.05, 0.01, 0}}, Paster::unreadWait},
        // Wayland names no reader: any read after the keystroke counts, and the last one decides.
        {"unnamed readers", {{0.05, 0.05, 0}, {0.3, 0.3, 0}}, std::max(floor, 0.3 + quiet)},
        {"reads without end", endlessReads(quiet * 0.8, Paster::readingLimit + 2), Paster::readingLimit},
        {"a read under way when the others are over", {{0.05, 0.05, 0}, {0.2, 2.0, 0}}, 2.0 + quiet},
        {"only a read under way past the wait for none", {{0.2, Paster::unreadWait + 1, 0}}, Paster::unreadWait + 1 + quiet},
        {"a read under way without end", {{0.2, Paster::readingLimit + 1, 0}}, Paster::readingLimit},
    };
    focus->otherPrograms = {manager};
    pasteboard.setTellsReadsUnderWay();
    readDelay.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pasteboard.setForeign(earlier);
        const double start = clock->now();
        // The keystroke is typed at once (the target has the focus); reads begun before it are begun here.
        std::vector<std::optional<qint64>> begun(c.reads.size());
        for (size_t i = 0; i < c.reads.size(); ++i) {
            if (c.reads[i].began < 0)
                begun[i] = pasteboard.beginRead();
        }
        keys->onSend = [&] {
            for (size_t i = 0; i < c.reads.size(); ++i) {
                const Read read = c.reads[i];
                if (!begun[i])
                    clock->at(start + read.began, [&, i] { begun[i] = pasteboard.beginRead(); });
                clock->at(start + read.announced, [&, i, read] { pasteboard.announceRead(read.reader, *begun[i]); });
            }
        };
        paste();
        clock->advance(c.restoredAt - 0.01);
        EXPECT_TRUE(holdsItem());
        clock->advance(0.02);
        EXPECT_EQ(pasteboard.snapshot(), earlier);
        clock->advance(Paster::unreadWait);
    }
}

TEST_F(PasterTest, BackgroundWindowIsActivatedAndTypedIntoAtItsNotice)
{
    focus->focused = panel;
    clock->at(100.03, [this] { focus->focusAndNotify(target); });
    EXPECT_EQ(paste(), Outcome::pasted);
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(focus->activations, std::vector{target});
    clock->advance(1.0);
    EXPECT_EQ(keystrokeTimes, std::vector{100.03});
    EXPECT_EQ(completions, std::vector{Outcome::pasted});
    EXPECT_EQ(pasteboard.snapshot(), earlier);
}

TEST_F(PasterTest, FocusArrivingWithoutANoticeIsFoundByPolling)
{
    focus->focused = panel;
    clock->at(100.2, [this] { focus->focused = target; });
    paste();
    clock->advance(0.25);
    ASSERT_EQ(keystrokeTimes.size(), 1u);
    EXPECT_NEAR(keystrokeTimes[0], 100.2, 0.011);
    EXPECT_EQ(completions, std::vector{Outcome::pasted});
}

TEST_F(PasterTest, WindowThatNeverTakesTheFocusGetsNoKeystroke)
{
    focus->focused = panel;
    paste();
    clock->advance(Paster::activationWait - 0.01);
    EXPECT_TRUE(completions.empty());
    clock->advance(0.02);
    EXPECT_EQ(completions, std::vector{Outcome::focusNotTaken});
    focus->focusAndNotify(target); // a late notice changes nothing
    clock->advance(2);
    EXPECT_EQ(keys->pastes, 0);
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_TRUE(holdsItem());
}

TEST_F(PasterTest, HeldModifiersDelayTheKeystrokeUntilReleasedOrGiveUp)
{
    const struct {
        double release;
        Outcome expected;
    } cases[] = {{0.3, Outcome::pasted}, {1.2, Outcome::keysHeld}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        completions.clear();
        keystrokeTimes.clear();
        pasteboard.setForeign(earlier);
        keys->held = true;
        const double start = clock->now();
        clock->at(start + c.release, [this] { keys->held = false; });
        EXPECT_EQ(paste(), Outcome::pasted); // on its way
        clock->advance(2);
        EXPECT_EQ(completions, std::vector{c.expected});
        if (c.expected == Outcome::pasted) {
            ASSERT_EQ(keystrokeTimes.size(), 1u);
            EXPECT_NEAR(keystrokeTimes[0], start + c.release, 0.011);
            EXPECT_EQ(pasteboard.snapshot(), earlier);
        } else {
            EXPECT_TRUE(keystrokeTimes.empty());
            EXPECT_TRUE(holdsItem());
        }
    }
}

// A focus lost while modifiers are held is waited for again, until the same deadline: a busy window
// manager may pass it through a window of its own first.
TEST_F(PasterTest, FocusLostWhileModifiersAreHeldIsWaitedForAgain)
{
    const struct {
        std::optional<double> back;
        Outcome expected;
    } cases[] = {{0.5, Outcome::pasted}, {std::nullopt, Outcome::focusNotTaken}};
    for (const auto& c : cases) {
        completions.clear();
        keys->pastes = 0;
        focus->focused = target;
        keys->held = true;
        const double start = clock->now();
        clock->at(start + 0.1, [this] { focus->focused = panel; });
        clock->at(start + 0.2, [this] { keys->held = false; });
        if (c.back)
            clock->at(start + *c.back, [this] { focus->focused = target; });
        paste();
        clock->advance(Paster::activationWait + 0.1);
        EXPECT_EQ(keys->pastes, c.expected == Outcome::pasted ? 1 : 0);
        EXPECT_EQ(completions, std::vector{c.expected});
        clock->advance(Paster::unreadWait);
    }
}

TEST_F(PasterTest, AKeystrokeThatCannotBeMadeIsNotAPaste)
{
    keys->sendSucceeds = false;
    EXPECT_EQ(paste(), Outcome::keysNotTyped);
    EXPECT_EQ(completions, std::vector{Outcome::keysNotTyped});
    clock->advance(1);
    EXPECT_TRUE(holdsItem());
}

TEST_F(PasterTest, AnotherWriteWithinTheDelayIsKept)
{
    paste();
    clock->advance(0.2);
    pasteboard.setForeignText("written by the target");
    clock->advance(0.5);
    EXPECT_EQ(pasteboard.text(), QString("written by the target"));
}

TEST_F(PasterTest, EmptyEarlierContentsLeaveTheItem)
{
    pasteboard.setForeign({});
    paste();
    clock->advance(1);
    EXPECT_TRUE(holdsItem());
}

// Fixed: a browser lists image/tiff beside its image and refuses it when asked; that one refusal made the
// snapshot incomplete and nothing was put back. A refused format is simply not there; one that timed out
// or is too large leaves the snapshot incomplete, and what was read still comes back.
TEST_F(PasterTest, EveryFormatThatWasHandedOverComesBack)
{
    const struct {
        const char* label;
        void (FakePasteboard::*spoil)(const QString&);
        bool complete;
    } cases[] = {
        {"refused", &FakePasteboard::makeRefused, true},
        {"timed out", &FakePasteboard::makeUnreadable, false},
        {"too large", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pasteboard.setForeign(earlier);
        if (c.spoil)
            (pasteboard.*c.spoil)("text/html");
        else
            pasteboard.setReportedSize("text/html", Pasteboard::maximumReadBytes + 1);
        const Paster::Snapshot snapshot = Paster::Snapshot::take(pasteboard, *clock);
        EXPECT_EQ(snapshot.complete, c.complete);
        paste();
        clock->advance(1);
        PasteboardSnapshot handedOver = earlier;
        handedOver.formats.erase(handedOver.formats.begin() + 1); // text/html
        EXPECT_EQ(pasteboard.types(), QStringList({"text/plain;charset=utf-8", "x-kde-passwordManagerHint",
                                          "org.nspasteboard.ConcealedType"}));
        for (const auto& [type, bytes] : handedOver.formats)
            EXPECT_EQ(pasteboard.data(type), bytes) << type.toStdString();
    }
}

// An owner that takes a second or more for one format ends the snapshot there: no further format is read,
// and what was read comes back. Just under a second still counts as read.
TEST_F(PasterTest, ASlowEarlierOwnerEndsTheSnapshot)
{
    const struct {
        double readTime;
        int reads;
    } cases[] = {{0.99, 4}, {1.0, 1}, {3.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readTime);
        pasteboard.setForeign(earlier);
        const int before = pasteboard.dataReads();
        pasteboard.setReadHook([&](const QString&) { clock->advance(c.readTime); });
        paste();
        pasteboard.setReadHook({});
        EXPECT_EQ(pasteboard.dataReads() - before, c.reads);
        clock->advance(1);
        EXPECT_EQ(pasteboard.text(), QString("earlier"));
        EXPECT_EQ(pasteboard.types().size(), c.reads);
    }
}

TEST_F(PasterTest, OverlappingPastesRestoreTheFirstItem)
{
    readDelay = 0.3; // the second paste comes before the target asked for the first item
    paste();
    clock->advance(0.1);
    ClipItem second = item;
    second.id = ClipItem::makeID();
    second.text = "second";
    paster.paste(second, target, false);
    clock->advance(1);
    EXPECT_TRUE(holdsItem());
    EXPECT_EQ(keys->pastes, 2);
}

TEST_F(PasterTest, PlainTextIsTheTextElseRecognisedTextElseTitle)
{
    ClipItem image;
    image.kind = ItemKind::image;
    image.source.domain = "example.com";
    EXPECT_EQ(paster.objects(image, true)->text(), "Image from example.com");
    EXPECT_EQ(paster.objects(image, true)->formats(), QStringList{"text/plain"});
    image.ocrText = "recognised";
    EXPECT_EQ(paster.objects(image, true)->text(), "recognised");
    image.text = "";
    EXPECT_TRUE(paster.objects(image, true)->hasText());
    EXPECT_EQ(paster.objects(image, true)->text(), "");
}

// Another application's earlier contents are read off the main thread: the paste goes on once they are in,
// or at the latest after `snapshotWait`, and then nothing is put back.
TEST_F(PasterTest, AnotherApplicationsContentsAreReadAsideAndWaitedForOnlySoLong)
{
    std::binary_semaphore release{0};
    std::atomic<bool> holding = false;
    pasteboard.setReadsAside([&] {
        if (holding)
            release.acquire();
    });
    EXPECT_EQ(paste(), Outcome::pasted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys->pastes == 1; }));
    EXPECT_EQ(completions, std::vector{Outcome::pasted});
    clock->advance(0.1 + Paster::readQuiet); // the target reads the item, and then nothing more
    EXPECT_EQ(pasteboard.snapshot(), earlier);

    pasteboard.setForeign(earlier);
    completions.clear();
    holding = true;
    EXPECT_EQ(paste(), Outcome::pasted); // on its way
    QTest::qWait(50);
    EXPECT_EQ(keys->pastes, 1);
    EXPECT_FALSE(holdsItem()); // the earlier contents are still being read
    clock->advance(Paster::snapshotWait);
    EXPECT_EQ(keys->pastes, 2);
    EXPECT_TRUE(holdsItem());
    release.release();
    QTest::qWait(50); // the late answer arrives, and is dropped
    clock->advance(Paster::unreadWait);
    EXPECT_TRUE(holdsItem());
    EXPECT_EQ(completions, std::vector{Outcome::pasted});
    EXPECT_EQ(store->touched.size(), 2);
}

// Fixed: an image pasted into a window that takes only text (Mousepad) pasted nothing and said nothing,
// and the earlier contents came back. Now its outcome waits for the paste's end: a window that read none
// of its image formats (nothing, or only text it asked for) leaves it on the clipboard and the outcome
// says so; one that read an image is a paste, and the earlier contents come back.
TEST_F(PasterTest, AnImageTheWindowDidNotTakeStaysCopiedAndSaysSo)
{
    item.kind = ItemKind::image;
    item.text.reset();
    QImage red(8, 6, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    item.blobPath = store->addFile("Blobs/ab/red.png", png);
    const struct {
        const char* label;
        std::vector<const char*> read; // the formats the window reads after the keystroke
        Outcome expected;
    } cases[] = {
        {"nothing read", {}, Outcome::imageNotTaken},
        {"only text", {"UTF8_STRING"}, Outcome::imageNotTaken},
        {"the image", {"image/png"}, Outcome::pasted},
        {"the image after asking for text", {"UTF8_STRING", "image/png"}, Outcome::pasted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        completions.clear();
        pasteboard.setForeign(earlier);
        readDelay.reset();
        keys->onSend = [&] {
            clock->after(0.1, &pasteboard, [&] {
                for (const char* format : c.read)
                    pasteboard.readBy(target, QString::fromLatin1(format));
            });
        };
        EXPECT_EQ(paste(), Outcome::pasted); // on its way
        EXPECT_TRUE(completions.empty()) << "decided before the window had read";
        clock->advance(Paster::readingLimit);
        EXPECT_EQ(completions, std::vector{c.expected});
        if (c.expected == Outcome::imageNotTaken)
            EXPECT_TRUE(pasteboard.snapshot().formats.front().first.startsWith("image/")) << "the image left the clipboard";
        else
            EXPECT_EQ(pasteboard.snapshot(), earlier);
    }
    // As plain text the image is the text it stands for: decided at the keystroke, as any text.
    completions.clear();
    pasteboard.setForeign(earlier);
    keys->onSend = [] {};
    EXPECT_EQ(paste(true), Outcome::pasted);
    EXPECT_EQ(completions, std::vector{Outcome::pasted});
}
