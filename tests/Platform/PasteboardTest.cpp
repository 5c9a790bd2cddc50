/*
 * Exercises the pasteboard's bookkeeping on a fake one: the change count, whether the latest
 * change was our own, and snapshots that can be restored later. The last test runs the real
 * SystemPasteboard with an image, to check which formats and bytes a snapshot of Qt's own data
 * holds.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include "Platform/X11/SystemPasteboard.h"
#include "Support/FakePasteboard.h"

TEST(Pasteboard, TellsOwnWritesFromOtherApplications)
{
    FakePasteboard pasteboard;
    EXPECT_EQ(pasteboard.changeCount(), 0);
    pasteboard.setForeignText("from elsewhere");
    EXPECT_EQ(pasteboard.changeCount(), 1);
    EXPECT_FALSE(pasteboard.isOwnChange());

    auto mine = new QMimeData;
    mine->setText("pasted");
    pasteboard.write(mine);
    // One foreign change and one own write make 2: both kinds advance the same count, and only
    // isOwnChange() tells them apart.
    EXPECT_EQ(pasteboard.changeCount(), 2);
    EXPECT_TRUE(pasteboard.isOwnChange());

    pasteboard.setForeignText("copied again");
    EXPECT_FALSE(pasteboard.isOwnChange());

    // An empty restore clears the clipboard and still counts as ours.
    pasteboard.restore({});
    EXPECT_TRUE(pasteboard.types().isEmpty());
    EXPECT_TRUE(pasteboard.isOwnChange());
}

TEST(Pasteboard, SnapshotsAndRestoresEveryFormat)
{
    FakePasteboard pasteboard;
    const PasteboardSnapshot contents{{{"text/plain", "secret"}, {"x-kde-passwordManagerHint", "secret"},
        {"image/png", QByteArray::fromHex("89504e47")}}};
    // Set as another application's contents, so the snapshot covers formats that were not written
    // through write().
    pasteboard.setForeign(contents);
    const PasteboardSnapshot saved = pasteboard.snapshot();
    EXPECT_EQ(saved, contents);
    pasteboard.setForeignText("other");
    pasteboard.restore(saved);
    EXPECT_EQ(pasteboard.data("x-kde-passwordManagerHint"), QByteArray("secret"));
    EXPECT_EQ(pasteboard.data("image/png"), QByteArray::fromHex("89504e47"));
}

TEST(Pasteboard, LeavesOutFormatsThatCannotBeRead)
{
    FakePasteboard pasteboard;
    pasteboard.setForeign({{{"text/plain", "words"}, {"image/png", "png"}, {"text/html", "<b>"}}});
    pasteboard.makeUnreadable("text/html");
    // One byte over the limit is enough for data() to return nullopt, going by the reported size,
    // though the stored bytes are only three.
    pasteboard.setReportedSize("image/png", Pasteboard::maximumReadBytes + 1);
    EXPECT_EQ(pasteboard.data("image/png"), std::nullopt);
    // Of the three formats one is left: the HTML is unreadable and the PNG is reported as too
    // large. Neither makes the whole snapshot fail.
    EXPECT_EQ(pasteboard.snapshot(), (PasteboardSnapshot{{{"text/plain", "words"}}}));
    EXPECT_EQ(pasteboard.text(), QString("words"));
}

TEST(Pasteboard, CountsChangesInsideASelfWriteGuardAsOwn)
{
    FakePasteboard pasteboard;
    {
        Pasteboard::SelfWrite guard(pasteboard);
        pasteboard.setForeignText("written for a paste by another route");
    }
    // The guard is already gone here, so the change made during its life stays marked as own. The
    // next foreign change is not covered.
    EXPECT_TRUE(pasteboard.isOwnChange());
    pasteboard.setForeignText("a real copy");
    EXPECT_FALSE(pasteboard.isOwnChange());
}

// Tavrix's own image of a type other than PNG is held by Qt as an image too: a snapshot of it has the
// image's own bytes and a real PNG, never Qt's internal entry, so putting it back loses nothing.
TEST(SystemPasteboard, OwnImagesSnapshotWithRealBytes)
{
    SystemPasteboard pasteboard;
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    auto contents = new QMimeData;
    contents->setData("image/jpeg", jpeg);
    // Qt keeps this under application/x-qt-image, beside the JPEG bytes set above. No PNG is set
    // here, so the image/png in the snapshot has to be encoded from the image.
    contents->setImageData(image);
    pasteboard.write(contents);

    const PasteboardSnapshot snapshot = pasteboard.snapshot();
    QStringList types;
    for (const auto& [type, bytes] : snapshot.formats) {
        types << type;
        EXPECT_FALSE(bytes.isEmpty()) << type.toStdString();
    }
    EXPECT_EQ(types, QStringList({"image/jpeg", "image/png"}));

    // Replaces the image with empty contents first, so that what is read below can come only from
    // the restore.
    pasteboard.write(new QMimeData);
    pasteboard.restore(snapshot);
    EXPECT_EQ(pasteboard.data("image/jpeg"), jpeg);
    const auto png = pasteboard.data("image/png");
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(6, 4));
    EXPECT_FALSE(pasteboard.types().contains("application/x-qt-image"));
    // Leaves the clipboard without the image once the test ends.
    pasteboard.write(new QMimeData);
}
