#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "App/CaptureFailureNotice.h"
#include "Capture/CaptureService.h"
#include "Store/Settings.h"
#include "Support/ImageBytes.h"
#include "../Store/ClipStoreFixture.h"

namespace {

// A copy that could not be stored used to leave only a log line. A copy the library refuses is kept
// aside (CaptureKeptAsideTest); told is one that nothing could keep either: here the journal cannot be
// written and memory keeps none.
class CaptureFailureNoticeTest : public ClipStoreFixture {
protected:
    void SetUp() override
    {
        ClipStoreFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(paths.root + "/pending-copies")); // a folder where the journal goes
        ClipStoreInternals::pendingCopies(*store).setMemoryBytes(0);
        Settings& settings = Settings::shared();
        settings.setPausedUntil(std::nullopt);
        settings.defaults().setBool(Settings::captureEnabledKey, true);
        service = std::make_unique<CaptureService>(*store, settings);
    }
    void TearDown() override
    {
        service.reset(); // it hears of the store's copies: before the store goes
        QFile::remove(paths.blobsDir());
        QDir().mkpath(paths.blobsDir());
        ClipStoreFixture::TearDown();
    }

    // The database may not grow past its pages now (as on a full disk), or may again.
    void fill(bool full)
    {
        db().execute(full ? QStringLiteral("PRAGMA max_page_count = 1;") : QStringLiteral("PRAGMA max_page_count = 1073741823;"));
    }
    // A file where the content files' folder should be: no image can be written.
    void blockContentFiles(bool blocked)
    {
        QDir(paths.blobsDir()).removeRecursively();
        QFile::remove(paths.blobsDir());
        if (blocked) {
            QFile file(paths.blobsDir());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            QDir().mkpath(paths.blobsDir());
        }
    }
    void copyText(const QString& text)
    {
        CaptureRequest request;
        request.text = text + QString(20000, QChar(u'x'));
        request.createdAt = ++clock;
        service->captureSynchronously(request);
        deliveredEvents();
    }
    void copyImage(QColor colour)
    {
        CaptureRequest request;
        request.data = ImageBytes::solidBytes(30, 20, colour, "PNG", QImage::Format_RGB32);
        request.createdAt = ++clock;
        service->captureSynchronously(request);
        deliveredEvents();
    }

    std::unique_ptr<CaptureService> service;
};

} // namespace

TEST_F(CaptureFailureNoticeTest, EachCauseIsToldOnceUntilACopyIsStoredAgain)
{
    QStringList told;
    CaptureFailureNotice notice([&](const QString& message, const QString& detail) {
        EXPECT_EQ(message, "Tavrix could not store what you copied.");
        told << detail;
    });
    const QString full = "The library could not be written: database or disk is full.";

    fill(true);
    copyText("first");
    copyText("second");
    EXPECT_EQ(told, QStringList{full});

    blockContentFiles(true);
    copyImage(Qt::red);
    copyImage(Qt::blue);
    ASSERT_EQ(told.size(), 2) << told.join(" / ").toStdString();
    EXPECT_TRUE(told[1].startsWith("Its content file could not be written: ")) << told[1].toStdString();

    fill(false);
    blockContentFiles(false);
    copyText("stored");
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(told.size(), 2);

    fill(true);
    copyText("third");
    EXPECT_EQ(told.size(), 3);
    EXPECT_EQ(told.last(), full);
}
