#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "Platform/Wayland/ConnectingPasteboard.h"
#include "Support/FakePasteboard.h"

namespace {

QMimeData* textData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

} // namespace

// Until the connection's pasteboard can be made, the clipboard is the one read meanwhile (XWayland's):
// its changes, Tavrix's own writes and the reads of them are this one's. Once made, the connection's
// serves, and the old one's changes are no longer passed on.
TEST(ConnectingPasteboardTest, ServesThroughTheOldClipboardUntilTheConnectedOneIsMade)
{
    auto meanwhileMade = std::make_unique<FakePasteboard>();
    FakePasteboard* meanwhile = meanwhileMade.get();
    FakePasteboard* connected = nullptr;
    bool connectionUp = false;
    ConnectingPasteboard pasteboard(std::move(meanwhileMade), [&]() -> std::unique_ptr<Pasteboard> {
        if (!connectionUp)
            return nullptr;
        auto made = std::make_unique<FakePasteboard>();
        connected = made.get();
        return made;
    });
    QSignalSpy changes(&pasteboard, &Pasteboard::changed);

    meanwhile->setForeignText("copied in an X11 window");
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(pasteboard.isOwnChange());
    EXPECT_EQ(pasteboard.data("text/plain"), "copied in an X11 window");
    pasteboard.write(textData("Tavrix's own"));
    EXPECT_EQ(changes.size(), 2);
    EXPECT_TRUE(pasteboard.isOwnChange());
    EXPECT_TRUE(pasteboard.ownsContents());
    meanwhile->readBy(7);
    EXPECT_EQ(pasteboard.readsBegun(), 1);

    pasteboard.tryConnected(); // not up yet
    EXPECT_FALSE(pasteboard.isConnected());
    connectionUp = true;
    pasteboard.tryConnected();
    ASSERT_TRUE(pasteboard.isConnected());
    ASSERT_NE(connected, nullptr);

    connected->setForeignText("copied in a Wayland window");
    EXPECT_EQ(changes.size(), 3);
    EXPECT_FALSE(pasteboard.isOwnChange());
    EXPECT_EQ(pasteboard.data("text/plain"), "copied in a Wayland window");
    meanwhile->setForeignText("handed to XWayland");
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(pasteboard.data("text/plain"), "copied in a Wayland window");
    pasteboard.write(textData("written later"));
    EXPECT_TRUE(connected->ownsContents());
    connected->readBy(0);
    EXPECT_EQ(pasteboard.readsBegun(), 2);
}
