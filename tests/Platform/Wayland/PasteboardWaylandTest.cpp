#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

#include "Capture/ClipboardMonitorFixture.h"
#include "Platform/Wayland/WaylandClipboard.h"
#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Platform/Wayland/WaylandPasteboard.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Support/ImageBytes.h"
#include "Support/LostConnection.h"
#include "Support/WlClipboard.h"

// The clipboard of a Wayland session on a real compositor (headless sway): other clients copy with
// wl-copy while a Wayland-native window holds the focus, and Tavrix reads and writes the selection
// through data control, with none of its own windows shown.
namespace {

class PasteboardWaylandTest : public ClipboardMonitorFixture {
protected:
    void SetUp() override
    {
        ClipboardMonitorFixture::SetUp();
        ASSERT_TRUE(WaylandSession::isLive());
        pasteboard = WaylandPasteboard::create(WaylandConnection::shared());
        ASSERT_TRUE(pasteboard);
        // What the clipboard holds from earlier tests is announced to the new device at once: taken
        // here, so that no monitor takes it for a copy.
        ASSERT_TRUE(WaylandConnection::shared()->roundtrip());
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        ClipboardMonitorFixture::TearDown();
        pasteboard.reset();
    }

    // Copies `text` from another client and waits until the library holds `count` items, the newest
    // of them that text: everything copied before it has been looked at by then.
    bool copyAndWaitFor(const QByteArray& text, size_t count)
    {
        if (!WlClipboard::copy(text))
            return false;
        const std::optional<ClipItem> newest = waitForItems(count);
        return newest && newest->text == QString::fromUtf8(text);
    }

    std::unique_ptr<WaylandPasteboard> pasteboard;
};

// Another Wayland client of this process's own, with a connection apart from Tavrix's.
struct OtherClient {
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    std::shared_ptr<WaylandClipboard> clipboard = connection ? WaylandClipboard::create(connection, [](auto) {}) : nullptr;
};

// Shows `window` (on XWayland, like every X11 program's window) and waits until it has the focus.
bool showFocusedX11Window(QWidget& window)
{
    window.setWindowTitle("An X11 program");
    window.resize(300, 120);
    window.show();
    window.activateWindow();
    return waitUntil([&] { return window.isActiveWindow(); }, 20000);
}

} // namespace

TEST_F(PasteboardWaylandTest, TheSessionOffersDataControl)
{
    EXPECT_EQ(WaylandSession::compositorName(), "sway");
    EXPECT_TRUE(WaylandSession::offers().dataControl());
    // sway 1.7 has only the wlroots form; a newer one has both and the standard one is taken.
    const QString expected = WaylandSession::offers().extDataControl ? "ext_data_control_manager_v1" : "zwlr_data_control_manager_v1";
    EXPECT_EQ(pasteboard->protocolName(), expected);
    // The process's own clipboard is the compositor's, as the application's is.
    EXPECT_TRUE(dynamic_cast<WaylandPasteboard*>(&Pasteboard::general()));
}

TEST_F(PasteboardWaylandTest, RecordsCopiesMadeWhileAWaylandWindowHasTheFocus)
{
    WlClipboard::NativeWindow terminal;
    ASSERT_TRUE(terminal.isFocused());
    startMonitor(pasteboard.get());
    const QByteArray copies[] = {"first words from a terminal", "https://example.org/page", "a second line\nof text", "last of four"};
    size_t count = 0;
    for (const QByteArray& text : copies)
        EXPECT_TRUE(copyAndWaitFor(text, ++count)) << text.constData();
    EXPECT_EQ(WlClipboard::focusedApplication(), "tavrix.test.foot");
    EXPECT_EQ(items().size(), 4u);
}

TEST_F(PasteboardWaylandTest, RecordsAnImageWhole)
{
    startMonitor(pasteboard.get());
    const QByteArray png = ImageBytes::solidBytes(40, 24, Qt::darkGreen, "PNG");
    ASSERT_TRUE(WlClipboard::copy(png, "image/png"));
    const std::optional<ClipItem> item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, ItemKind::image);
    QFile blob(store->paths().root + "/" + item->blobPath.value_or("?"));
    ASSERT_TRUE(blob.open(QIODevice::ReadOnly));
    EXPECT_EQ(blob.readAll(), png);
}

TEST_F(PasteboardWaylandTest, RecordsCopiesMadeInAnX11Window)
{
    // A window of this process, on XWayland like every X11 program's: while it has the focus, XWayland
    // hands the X11 clipboard to the compositor, and data control shows it like any other selection.
    QWidget window;
    ASSERT_TRUE(showFocusedX11Window(window)) << WlClipboard::focusedApplication().toStdString();
    startMonitor(pasteboard.get());
    ASSERT_TRUE(Xclip::copy("copied in an X11 program"));
    const std::optional<ClipItem> item = waitForItems(1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, "copied in an X11 program");
}

TEST_F(PasteboardWaylandTest, ConcealedAndPrimaryCopiesAreNotStored)
{
    startMonitor(pasteboard.get());
    OtherClient passwordManager;
    ASSERT_TRUE(passwordManager.clipboard);
    ASSERT_TRUE(passwordManager.clipboard->setSelection(std::make_shared<WaylandClipboard::Formats>(WaylandClipboard::Formats{
        {"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}})));
    ASSERT_TRUE(waitUntil([] { return WlClipboard::paste() == "hunter2"; }));
    ASSERT_TRUE(WlClipboard::copyPrimary("selected with the mouse"));
    ASSERT_TRUE(copyAndWaitFor("an ordinary copy", 1));
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(PasteboardWaylandTest, AnOwnerThatNeverSendsDoesNotHoldCapture)
{
    startMonitor(pasteboard.get());
    {
        WlClipboard::SilentOwner silent("never sent");
        ASSERT_TRUE(silent.isReady());
        ASSERT_TRUE(WlClipboard::copy("the next copy"));
        // The owner answered until it was stopped, so the monitor may have read it in that moment.
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<ClipItem> stored = items();
            return !stored.empty() && stored.front().text == "the next copy";
        }));
    }
    for (const ClipItem& item : items())
        EXPECT_TRUE(item.text == "the next copy" || item.text == "never sent") << item.text.value_or("").toStdString();
}

TEST_F(PasteboardWaylandTest, ItsOwnWriteReachesOtherClientsAndIsNotRecorded)
{
    startMonitor(pasteboard.get());
    ASSERT_TRUE(copyAndWaitFor("copied earlier", 1));
    const qint64 before = pasteboard->changeCount();
    auto contents = std::make_unique<QMimeData>();
    contents->setText("the chosen item");
    pasteboard->write(contents.release());
    // The write is the selection when it returns, and counted as a change of Tavrix's own.
    EXPECT_TRUE(pasteboard->ownsContents());
    EXPECT_GT(pasteboard->changeCount(), before);
    EXPECT_TRUE(pasteboard->isOwnChange());
    EXPECT_EQ(pasteboard->text(), "the chosen item");
    // The write is posted to the connection's thread and returns before the compositor has it: another
    // client asking at once may still be handed the selection before.
    EXPECT_TRUE(waitUntil([] { return WlClipboard::paste() == "the chosen item"; }, 5000)) << WlClipboard::paste().value_or("none").toStdString();
    EXPECT_EQ(WlClipboard::paste("UTF8_STRING"), "the chosen item");
    ASSERT_TRUE(copyAndWaitFor("copied after", 2));
    EXPECT_FALSE(pasteboard->ownsContents());
    const std::vector<ClipItem> stored = items();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.back().text, "copied earlier");
}

// The paster puts the earlier clipboard back once the window pasted into has read the item: every
// client handed Tavrix's own selection is announced (Wayland names no reader), no read of another's.
TEST_F(PasteboardWaylandTest, AReadOfItsOwnWriteIsAnnounced)
{
    std::vector<uint32_t> readers;
    QObject::connect(pasteboard.get(), &Pasteboard::ownContentsRead, [&](uint32_t reader) { readers.push_back(reader); });
    ASSERT_TRUE(WlClipboard::copy("another client's copy"));
    EXPECT_EQ(WlClipboard::paste(), "another client's copy");
    auto contents = std::make_unique<QMimeData>();
    contents->setText("the chosen item");
    pasteboard->write(contents.release());
    ASSERT_TRUE(WaylandConnection::shared()->roundtrip());
    QCoreApplication::processEvents();
    EXPECT_TRUE(readers.empty());
    EXPECT_EQ(WlClipboard::pasteAsAnApplication(), "the chosen item");
    EXPECT_TRUE(waitUntil([&] { return !readers.empty(); }));
    EXPECT_EQ(readers, std::vector<uint32_t>{0});
    // A clipboard watcher's read is not announced: it is never the window's that a paste waits for.
    readers.clear();
    EXPECT_EQ(WlClipboard::paste(), "the chosen item");
    QTest::qWait(500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(readers.empty());
}

TEST_F(PasteboardWaylandTest, TheEarlierClipboardComesBackAfterAWrite)
{
    startMonitor(pasteboard.get());
    OtherClient editor;
    ASSERT_TRUE(editor.clipboard);
    ASSERT_TRUE(editor.clipboard->setSelection(std::make_shared<WaylandClipboard::Formats>(WaylandClipboard::Formats{
        {"text/plain;charset=utf-8", "the user's own copy"}, {"text/html", "<b>the user's own copy</b>"}})));
    ASSERT_TRUE(waitUntil([&] { return pasteboard->text() == "the user's own copy"; }));
    const std::optional<ClipItem> recorded = waitForItems(1);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->text, "the user's own copy");
    const PasteboardSnapshot earlier = pasteboard->snapshot();
    EXPECT_EQ(earlier.formats.size(), 2u);

    auto contents = std::make_unique<QMimeData>();
    contents->setText("pasted item");
    pasteboard->write(contents.release());
    // Each write returns before the compositor has it: another client sees it a moment later.
    EXPECT_TRUE(waitUntil([&] { return WlClipboard::paste() == "pasted item"; }));
    pasteboard->restore(earlier);
    EXPECT_TRUE(waitUntil([&] { return WlClipboard::paste() == "the user's own copy"; }));
    EXPECT_EQ(WlClipboard::paste("text/html"), "<b>the user's own copy</b>");
    // Neither Tavrix's write nor the restore is recorded: the next item is the next copy.
    ASSERT_TRUE(copyAndWaitFor("marker", 2));
}

TEST_F(PasteboardWaylandTest, ItsOwnTextIsLatin1UnderTheX11NamesThatMeanIt)
{
    const QString text = QString::fromUtf8("café ✓ naïve");
    auto contents = std::make_unique<QMimeData>();
    contents->setText(text);
    pasteboard->write(contents.release());
    const QByteArray latin1("caf\xe9 ? na\xefve");
    const struct {
        const char* type;
        QByteArray expected;
    } cases[] = {
        {"text/plain;charset=utf-8", text.toUtf8()},
        {"text/plain", text.toUtf8()},
        {"UTF8_STRING", text.toUtf8()},
        {"STRING", latin1},
        {"TEXT", latin1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WlClipboard::paste(c.type), c.expected) << c.type;
    // An X11 program asking XWayland for STRING reads it as Latin-1, as Tavrix's own X11 reader does.
    // The compositor hands the clipboard to XWayland while an X11 window has the focus.
    QWidget window;
    ASSERT_TRUE(showFocusedX11Window(window)) << WlClipboard::focusedApplication().toStdString();
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", "STRING"});
    ASSERT_TRUE(xclip.waitForFinished(10000));
    EXPECT_EQ(xclip.readAllStandardOutput(), latin1);
}

TEST_F(PasteboardWaylandTest, ItsOwnSelectionIsToldByItsMarkerNotByTiming)
{
    struct Announced {
        QStringList types;
        bool own;
    };
    std::mutex mutex;
    std::vector<Announced> announced;
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    ASSERT_TRUE(connection);
    std::shared_ptr<WaylandClipboard> clipboard = WaylandClipboard::create(connection, [&](std::shared_ptr<const WaylandClipboard::Offer> offer) {
        std::lock_guard lock(mutex);
        if (offer)
            announced.push_back({offer->types(), offer->isOwn()});
    });
    ASSERT_TRUE(clipboard);
    OtherClient editor;
    ASSERT_TRUE(editor.clipboard);

    // Tavrix's write leaves while another client's copy is already on its way to it: the connection's
    // thread is held until both are at the compositor, the other client's first.
    std::promise<void> release;
    connection->post([held = release.get_future().share()] { held.wait(); });
    clipboard->setSelection(std::make_shared<WaylandClipboard::Formats>(WaylandClipboard::Formats{
        {"text/plain;charset=utf-8", "Tavrix's write"}, {WaylandClipboard::ownType, {}}}));
    editor.clipboard->setSelection(std::make_shared<WaylandClipboard::Formats>(WaylandClipboard::Formats{
        {"text/plain;charset=utf-8", "the editor's copy"}}));
    ASSERT_TRUE(editor.connection->roundtrip());
    release.set_value();
    ASSERT_TRUE(connection->roundtrip());

    std::lock_guard lock(mutex);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_FALSE(announced[0].types.contains(WaylandClipboard::ownType));
    EXPECT_FALSE(announced[0].own) << "the editor's copy taken for Tavrix's own";
    EXPECT_TRUE(announced[1].types.contains(WaylandClipboard::ownType));
    EXPECT_TRUE(announced[1].own);
    EXPECT_TRUE(clipboard->ownsSelection());
}

TEST_F(PasteboardWaylandTest, ACopyBeingReadWhenTheNextComesIsKeptWhole)
{
    startMonitor(pasteboard.get());
    // The first copy's owner sends slowly, a piece at a time, until told to end; the second copy is
    // announced while Tavrix is still reading the first.
    auto asked = std::make_shared<std::atomic<bool>>(false);
    auto finish = std::make_shared<std::atomic<bool>>(false);
    OtherClient slow;
    ASSERT_TRUE(slow.clipboard);
    slow.clipboard->setSelection(std::make_shared<WaylandClipboard::Formats>(),
        {{"text/plain;charset=utf-8", [asked, finish](int fd) {
              asked->store(true);
              std::thread([fd, finish] {
                  auto put = [fd](const char* text) { return ::write(fd, text, strlen(text)) > 0; };
                  put("copied first");
                  while (!finish->load()) {
                      put(".");
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  }
                  put("\nread to the end");
                  ::close(fd);
              }).detach();
          }}});
    ASSERT_TRUE(waitUntil([&] { return asked->load(); }));
    const qint64 first = pasteboard->changeCount();
    OtherClient quick;
    ASSERT_TRUE(quick.clipboard);
    quick.clipboard->setSelection(std::make_shared<WaylandClipboard::Formats>(WaylandClipboard::Formats{
        {"text/plain;charset=utf-8", "copied second"}}));
    const bool announced = waitUntil([&] { return pasteboard->changeCount() > first; });
    finish->store(true);
    ASSERT_TRUE(announced);

    const std::optional<ClipItem> newest = waitForItems(2);
    ASSERT_TRUE(newest);
    const std::vector<ClipItem> stored = items();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.front().text, "copied second");
    const QString whole = stored.back().text.value_or("");
    EXPECT_TRUE(whole.startsWith("copied first.") && whole.endsWith("\nread to the end")) << whole.toStdString();
}

// The compositor ends Tavrix's connection (here for a protocol error of its own making): the connection
// is made again, the clipboard device with it, and copies are recorded again; Settings is told what was
// missed meanwhile.
TEST_F(PasteboardWaylandTest, CapturesAgainOnceALostConnectionIsMadeAgain)
{
    startMonitor(pasteboard.get());
    ASSERT_TRUE(copyAndWaitFor("copied before the loss", 1));
    const LostConnection loss = LostConnection::lose();
    const std::shared_ptr<WaylandConnection>& lost = loss.connection;
    ASSERT_TRUE(lost);
    ASSERT_TRUE(waitUntil([&] {
        const auto interruption = WaylandPasteboard::interruption();
        return interruption && interruption->contains("started again");
    }, 60000));
    EXPECT_TRUE(pasteboard->isWatching());
    const std::shared_ptr<WaylandConnection> again = WaylandConnection::shared();
    ASSERT_TRUE(again);
    EXPECT_NE(again, lost);
    EXPECT_EQ(WaylandConnectionKeeper::shared().status().losses, loss.lossesBefore + 1);
    EXPECT_TRUE(WaylandPasteboard::interruption()->contains("the connection to the compositor was lost"));

    ASSERT_TRUE(WlClipboard::copy("copied once the connection was made again"));
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<ClipItem> found = items();
        return !found.empty() && found.front().text == "copied once the connection was made again";
    }));
}

// The main thread is busy through the loss and the new connection: it hears of both only once the new
// connection is up. The device is made on it once, and the connection is not lost again.
TEST_F(PasteboardWaylandTest, ALossHeardOfOnlyOnceTheNewConnectionIsUpIsMendedOnce)
{
    startMonitor(pasteboard.get());
    ASSERT_TRUE(copyAndWaitFor("copied before the loss", 1));
    WaylandConnectionKeeper& keeper = WaylandConnectionKeeper::shared();
    const std::shared_ptr<WaylandConnection> lost = WaylandConnection::shared();
    ASSERT_TRUE(lost);
    const int lossesBefore = keeper.status().losses;
    // Another client copies again and again meanwhile, so the compositor keeps sending offers.
    OtherClient other;
    ASSERT_TRUE(other.clipboard);
    std::atomic<bool> stop = false;
    std::thread copier([&] {
        for (int n = 0; !stop.load(); ++n) {
            other.clipboard->setSelection(std::make_shared<WaylandClipboard::Formats>(WaylandClipboard::Formats{
                {"text/plain;charset=utf-8", "copied meanwhile " + QByteArray::number(n)}}));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    lost->post([c = lost.get()] { wl_registry_bind(c->registry(), 0xFFFFFF, &wl_seat_interface, 1); });
    // No event is handled here until the keeper has the new connection up.
    for (int waited = 0; !(keeper.status().up && keeper.status().losses > lossesBefore); waited += 10) {
        ASSERT_LT(waited, 60000) << "no new connection";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waitUntil([&] {
        const auto interruption = WaylandPasteboard::interruption();
        return interruption && interruption->contains("started again");
    }, 60000));
    QTest::qWait(500);
    stop = true;
    copier.join();
    ASSERT_TRUE(WlClipboard::copy("copied once the connection was made again"));
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<ClipItem> found = items();
        return !found.empty() && found.front().text == "copied once the connection was made again";
    }));
    EXPECT_EQ(keeper.status().losses, lossesBefore + 1);
}

TEST_F(PasteboardWaylandTest, AWriteWaitsNeitherForTheCompositorNorForAnImagesEncoding)
{
    // The connection's thread is held: the compositor hears of the write only once it is let go.
    struct Hold {
        std::promise<void> release;
        bool released = false;
        void let() { if (!std::exchange(released, true)) release.set_value(); }
        ~Hold() { let(); }
    } hold;
    WaylandConnection::shared()->post([held = hold.release.get_future().share()] { held.wait(); });

    const QByteArray jpeg = ImageBytes::solidBytes(64, 48, Qt::darkBlue, "jpg");
    auto contents = std::make_unique<QMimeData>();
    contents->setData("image/jpeg", jpeg);
    contents->setImageData(QImage::fromData(jpeg));
    const qint64 before = pasteboard->changeCount();
    pasteboard->write(contents.release());
    EXPECT_TRUE(pasteboard->ownsContents());
    EXPECT_EQ(pasteboard->changeCount(), before + 1);
    EXPECT_TRUE(pasteboard->isOwnChange());
    EXPECT_TRUE(pasteboard->types().contains("image/png"));
    hold.let();

    // Other programs get the image as written and as the PNG made from it.
    std::optional<QByteArray> png;
    ASSERT_TRUE(waitUntil([&] { return (png = WlClipboard::paste("image/png")) && !png->isEmpty(); }));
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(64, 48));
    EXPECT_EQ(WlClipboard::paste("image/jpeg"), jpeg);
    // Its announcement has come by now, and is no further change.
    EXPECT_EQ(pasteboard->changeCount(), before + 1);
    EXPECT_TRUE(pasteboard->ownsContents());
}

