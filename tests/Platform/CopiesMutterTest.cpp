#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "Platform/Pasteboard.h"
#include "Platform/SessionSummary.h"
#include "Platform/Wayland/WaylandPasteboard.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Support/ImageBytes.h"
#include "Support/MutterKeyboard.h"
#include "Support/WlClipboard.h"
#include "Support/Xclip.h"

// What Tavrix sees of the copies made on GNOME (mutter, XWayland on): mutter offers no data control, so
// the clipboard is read through XWayland, to which mutter hands the Wayland clipboard. Each kind of copy
// is made by a Wayland client (wl-copy) and looked for in the process's clipboard, as the monitor reads it.
namespace {

// The clipboard changed to hold `type` (and, for text, `text`), within a while.
bool seen(Pasteboard& pasteboard, qint64 before, const QString& type, const QByteArray& text = {})
{
    const bool found = waitUntil([&] {
        if (pasteboard.changeCount() == before || !pasteboard.types().contains(type))
            return false;
        return text.isEmpty() || pasteboard.read(type).bytes == text;
    }, 5000);
    if (!found) {
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"});
        xclip.waitForFinished(3000);
        ADD_FAILURE() << "changes " << before << " -> " << pasteboard.changeCount() << "; types "
                      << pasteboard.types().join(',').toStdString() << "; xclip: "
                      << (xclip.readAllStandardOutput() + xclip.readAllStandardError()).toStdString();
    }
    return found;
}

} // namespace

TEST(CopiesMutterTest, CopiesMadeInWaylandWindowsReachTavrixThroughXWayland)
{
    ASSERT_TRUE(WaylandSession::isLive());
    ASSERT_EQ(WaylandSession::compositorName(), "mutter");
    ASSERT_FALSE(WaylandSession::offers().dataControl());
    Pasteboard& pasteboard = Pasteboard::general();
    ASSERT_FALSE(dynamic_cast<WaylandPasteboard*>(&pasteboard)); // read through XWayland
    const MutterKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());

    qint64 before = pasteboard.changeCount();
    ASSERT_TRUE(WlClipboard::copy("copied with nothing focused"));
    EXPECT_TRUE(seen(pasteboard, before, "text/plain", "copied with nothing focused"));

    {
        WlClipboard::NativeWindow terminal;
        before = pasteboard.changeCount();
        ASSERT_TRUE(WlClipboard::copy("copied with a Wayland window in front"));
        EXPECT_TRUE(seen(pasteboard, before, "text/plain", "copied with a Wayland window in front"));
    }

    before = pasteboard.changeCount();
    ASSERT_TRUE(WlClipboard::copy(ImageBytes::solidBytes(8, 8, Qt::red), "image/png"));
    EXPECT_TRUE(seen(pasteboard, before, "image/png"));

    before = pasteboard.changeCount();
    ASSERT_TRUE(WlClipboard::copy("file:///etc/hostname\r\n", "text/uri-list"));
    EXPECT_TRUE(seen(pasteboard, before, "text/uri-list"));
}

// Settings and the report say what was seen: on GNOME no copy is missed for want of data control.
TEST(CopiesMutterTest, TheTextsSayWhatIsCaptured)
{
    const SessionSummary::Facts facts = SessionSummary::current();
    const SessionSummary::Summary summary = SessionSummary::describe(facts);
    EXPECT_FALSE(SessionSummary::missedCopies(facts)) << SessionSummary::missedCopies(facts)->toStdString();
    EXPECT_TRUE(summary.capturesEveryCopy) << summary.capture.toStdString();
    EXPECT_TRUE(summary.capture.contains("XWayland")) << summary.capture.toStdString();
}
