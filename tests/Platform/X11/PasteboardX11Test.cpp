#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "Platform/X11/SystemPasteboard.h"
#include "Support/X11ClipboardOwner.h"
#include "Support/Xclip.h"

namespace {

// Waits until the pasteboard has seen one more change than `before`.
bool waitForChange(const Pasteboard& pasteboard, qint64 before)
{
    return waitUntil([&] { return pasteboard.changeCount() > before; });
}

} // namespace

TEST(PasteboardX11, ReadsWhatAnotherProcessCopied)
{
    SystemPasteboard pasteboard;
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(5000, 'p');
    const struct { QByteArray bytes; QString target; QString type; } cases[] = {
        {"plain words", "", "text/plain;charset=utf-8"},
        {png, "image/png", "image/png"},
        {"file:///tmp/a.txt\r\n", "text/uri-list", "text/uri-list"},
    };
    for (const auto& c : cases) {
        const qint64 before = pasteboard.changeCount();
        ASSERT_TRUE(Xclip::copy(c.bytes, c.target));
        ASSERT_TRUE(waitForChange(pasteboard, before));
        EXPECT_FALSE(pasteboard.isOwnChange());
        EXPECT_TRUE(pasteboard.types().contains(c.type)) << pasteboard.types().join(",").toStdString();
        EXPECT_EQ(pasteboard.data(c.type), c.bytes) << c.type.toStdString();
    }
    EXPECT_EQ(pasteboard.text(), std::nullopt); // the last copy offered no text
}

TEST(PasteboardX11, ReadsLargeContentsSentInPieces)
{
    SystemPasteboard pasteboard;
    QTemporaryDir dir;
    QFile file(dir.filePath("big.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray big(6 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); i += 4096)
        big[i] = char(i / 4096);
    file.write(big);
    file.close();
    const qint64 before = pasteboard.changeCount();
    ASSERT_TRUE(Xclip::copyFile(file.fileName(), "image/png"));
    ASSERT_TRUE(waitForChange(pasteboard, before));
    const auto bytes = pasteboard.data("image/png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), big.size());
    EXPECT_TRUE(*bytes == big);
}

// A format above the read limit is covered end to end in ClipboardMonitorX11Test (a 200 MB image).

TEST(PasteboardX11, GivesUpOnASilentOwner)
{
    SystemPasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    X11ClipboardOwner owner(X11ClipboardOwner::Formats{{"text/plain;charset=utf-8", "never sent"}}, X11ClipboardOwner::Behaviour::silent);
    ASSERT_TRUE(owner.isValid());
    ASSERT_TRUE(waitForChange(pasteboard, before));
    EXPECT_TRUE(pasteboard.types().isEmpty());
    EXPECT_EQ(pasteboard.text(), std::nullopt);
    EXPECT_TRUE(pasteboard.snapshot().isEmpty());
}

TEST(PasteboardX11, SurvivesAnOwnerThatVanishes)
{
    SystemPasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    X11ClipboardOwner owner(X11ClipboardOwner::Formats{{"text/plain;charset=utf-8", "short-lived"}});
    ASSERT_TRUE(waitForChange(pasteboard, before));
    EXPECT_EQ(pasteboard.text(), QString("short-lived"));
    owner.vanish();
    EXPECT_EQ(pasteboard.data("text/plain;charset=utf-8"), std::nullopt);
    // The owner's departure is a change of its own, after which nothing is offered.
    EXPECT_TRUE(waitUntil([&] { return pasteboard.types().isEmpty(); }));
}

// Fixed: an owner that went at the end of a test was seen going only during the next test, whose count of
// changes it then spoiled. Its departure is seen before it is gone, and nothing arrives afterwards.
TEST(PasteboardX11, AnOwnerThatGoesIsSeenGoingBeforeItIsGone)
{
    SystemPasteboard pasteboard;
    qint64 before = pasteboard.changeCount();
    auto owner = std::make_unique<X11ClipboardOwner>(X11ClipboardOwner::Formats{{"text/plain;charset=utf-8", "leaving"}});
    ASSERT_TRUE(waitForChange(pasteboard, before));
    before = pasteboard.changeCount();
    owner.reset();
    const qint64 gone = pasteboard.changeCount();
    EXPECT_GT(gone, before);
    // A later copy is the one change after it: a late one for the departure would come before it.
    ASSERT_TRUE(Xclip::copy("after the departure"));
    ASSERT_TRUE(waitForChange(pasteboard, gone));
    EXPECT_EQ(pasteboard.changeCount(), gone + 1);
}

TEST(PasteboardX11, RestoresEveryFormatIncludingMarkers)
{
    SystemPasteboard pasteboard;
    const X11ClipboardOwner::Formats formats = {
        {"text/plain;charset=utf-8", "hunter2"},
        {"x-kde-passwordManagerHint", "secret"},
        {"text/html", "<b>hunter2</b>"},
    };
    qint64 before = pasteboard.changeCount();
    auto owner = std::make_unique<X11ClipboardOwner>(formats);
    ASSERT_TRUE(waitForChange(pasteboard, before));
    const PasteboardSnapshot saved = pasteboard.snapshot();
    for (const auto& [type, bytes] : formats) {
        const auto found = std::find_if(saved.formats.begin(), saved.formats.end(),
            [&](const auto& entry) { return entry.first == type; });
        ASSERT_NE(found, saved.formats.end()) << type.toStdString();
        EXPECT_EQ(found->second, bytes);
    }

    // Tavrix writes something of its own, then puts the saved contents back.
    before = pasteboard.changeCount();
    auto mine = new QMimeData;
    mine->setText("pasted item");
    pasteboard.write(mine);
    ASSERT_TRUE(waitForChange(pasteboard, before));
    EXPECT_TRUE(pasteboard.isOwnChange());
    EXPECT_EQ(pasteboard.text(), QString("pasted item"));
    owner.reset();

    pasteboard.restore(saved);
    EXPECT_TRUE(pasteboard.isOwnChange());
    EXPECT_EQ(pasteboard.data("x-kde-passwordManagerHint"), QByteArray("secret"));
    EXPECT_EQ(pasteboard.text(), QString("hunter2"));

    // Another client sees the restored marker too.
    QByteArray seen;
    ASSERT_TRUE(waitUntil([&] {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", "x-kde-passwordManagerHint"});
        while (xclip.state() != QProcess::NotRunning)
            QTest::qWait(20);
        seen = xclip.readAllStandardOutput();
        return !seen.isEmpty();
    }));
    EXPECT_EQ(seen, QByteArray("secret"));
}

TEST(PasteboardX11, IgnoresThePrimarySelection)
{
    SystemPasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.start("xclip", {"-selection", "primary", "-i"});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write("selected words");
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished());
    // A clipboard copy afterwards is the first change seen, and a second one the second.
    ASSERT_TRUE(Xclip::copy("copied words"));
    ASSERT_TRUE(waitForChange(pasteboard, before));
    EXPECT_EQ(pasteboard.text(), QString("copied words"));
    ASSERT_TRUE(Xclip::copy("copied again"));
    ASSERT_TRUE(waitForChange(pasteboard, before + 1));
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_EQ(pasteboard.text(), QString("copied again"));
}
