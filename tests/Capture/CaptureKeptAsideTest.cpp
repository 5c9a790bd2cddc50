// A copy the library could not take when it was made (a full disk, a write refused, damage) used to be
// lost with a log line, "capture failed to store": 13 of 44 while a damaged library was repaired. It is
// now kept aside and stored once the library takes copies again, in the order they were made, with
// the time each was made, also after a kill.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <chrono>
#include <csignal>
#include <mutex>
#include <sqlite3.h>
#include <thread>

#include "Capture/CaptureNotifier.h"
#include "Capture/CaptureService.h"
#include "Store/Settings.h"
#include "Support/DeathTestChild.h"
#include "Support/FaultyDisk.h"
#include "Support/ImageBytes.h"
#include "Support/LogCapture.h"
#include "Support/QtPrinters.h"
#include "../Store/ClipStoreFixture.h"

namespace {

class CaptureKeptAside : public ClipStoreFixture {
protected:
    void SetUp() override
    {
        ClipStoreFixture::SetUp();
        Settings& settings = Settings::shared();
        settings.setPausedUntil(std::nullopt);
        settings.setExcludedBundleIDs(Settings::defaultExclusions());
        settings.defaults().setBool(Settings::captureEnabledKey, true);
        startCapture();
    }

    void TearDown() override
    {
        service.reset();
        ClipStoreFixture::TearDown();
    }

    // The service hears of the store's copies stored later: it goes before the store does.
    void reopen()
    {
        service.reset();
        open();
        startCapture();
    }

    void startCapture()
    {
        service = std::make_unique<CaptureService>(*store, Settings::shared());
        service->enricher = [this](const ClipItem& item) {
            std::lock_guard guard(enrichedLock);
            enriched << item.text.value_or(item.fileName.value_or(QString()));
        };
    }

    CaptureRequest textRequest(const QString& text, double createdAt)
    {
        CaptureRequest request;
        request.text = text;
        request.createdAt = createdAt;
        return request;
    }

    std::optional<ClipItem> copy(const CaptureRequest& request) { return service->captureSynchronously(request); }

    // The stored texts (or file names) in the order the rows were written, with their capture times.
    std::vector<std::pair<QString, double>> storedInOrder()
    {
        std::vector<std::pair<QString, double>> rows;
        for (const Row& row : db().query("SELECT * FROM items ORDER BY rowid")) {
            const ClipItem item = ClipStore::decode(row);
            rows.emplace_back(item.text.value_or(item.fileName.value_or(QString())), item.createdAt);
        }
        return rows;
    }

    QString journal() const { return paths.root + "/pending-copies"; }

    std::unique_ptr<CaptureService> service;
    std::mutex enrichedLock;
    QStringList enriched;
};

} // namespace

TEST_F(CaptureKeptAside, CopiesTheLibraryCannotTakeAreStoredLaterInOrder)
{
    const QByteArray image = ImageBytes::solidBytes(40, 30, Qt::darkCyan, "PNG", QImage::Format_RGB32);
    enum class Fault { refused, fullDisk };
    for (const Fault fault : {Fault::refused, Fault::fullDisk}) {
        SCOPED_TRACE(fault == Fault::refused ? "writes refused" : "a full disk");
        FaultyDisk disk; // every connection opened from now on writes through it
        reopen();
        store->deleteHistory(true);
        deliveredEvents();
        enriched.clear();
        QSignalSpy told(&CaptureNotifier::shared(), &CaptureNotifier::didFailToStore);
        QSignalSpy announced(&CaptureNotifier::shared(), &CaptureNotifier::didCapture);
        EXPECT_TRUE(copy(textRequest("stored at once", clock + 1)));
        if (fault == Fault::refused)
            refuseItemInserts(db(), true);
        else
            disk.fillAfter(paths.root, 0);
        {
            LogCapture log("app.tavrix.capture");
            EXPECT_EQ(copy(textRequest("first one kept aside", clock + 2)), std::nullopt);
            CaptureRequest picture;
            picture.data = image;
            picture.uti = "image/png";
            picture.fileName = "kept aside.png";
            picture.createdAt = clock + 3;
            EXPECT_EQ(copy(picture), std::nullopt);
            EXPECT_EQ(copy(textRequest("third one kept aside", clock + 4)), std::nullopt);
            EXPECT_EQ(log.lines().filter("kept aside").size(), 3) << log.lines().join('\n').toStdString();
        }
        EXPECT_EQ(store->count(), 1);
        if (fault == Fault::refused)
            refuseItemInserts(db(), false);
        else
            disk.heal();
        EXPECT_TRUE(copy(textRequest("stored once the library takes copies", clock + 5)));
        const std::vector<std::pair<QString, double>> expected = {
            {"stored at once", clock + 1},
            {"first one kept aside", clock + 2},
            {"kept aside.png", clock + 3},
            {"third one kept aside", clock + 4},
            {"stored once the library takes copies", clock + 5},
        };
        EXPECT_EQ(storedInOrder(), expected);
        EXPECT_EQ(told.count(), 0) << "the user was told of a copy that was not lost";
        EXPECT_EQ(announced.count(), 5);
        EXPECT_EQ(enriched, QStringList({"stored at once", "first one kept aside", "kept aside.png",
                                "third one kept aside", "stored once the library takes copies"}));
        const std::vector<ClipItem> images = store->items([] {
            ClipStore::Filter filter;
            filter.kinds = {ItemKind::image};
            return filter;
        }());
        EXPECT_EQ(images.size(), 1u);
        if (!images.empty())
            EXPECT_EQ(paths.contents(images[0].blobPath), image);
        EXPECT_FALSE(QFile::exists(journal())) << "the journal stays once every copy in it is stored";
        service.reset();
        store.reset(); // its connections wrote through the disk that goes now
    }
    open();
}

// Killed while copies are kept aside, Tavrix used to lose them with the process; they are read back from
// the journal beside the library and stored before the next copy.
TEST_F(CaptureKeptAside, CopiesKeptAsideOutliveAKill)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kShared = "TAVRIX_TEST_KEPT_ASIDE_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    EXPECT_EXIT(
        {
            reopen();
            copy(textRequest("stored before the fault", clock + 1));
            refuseItemInserts(db(), true);
            for (int n = 2; n <= 6; ++n)
                copy(textRequest(QStringLiteral("copy %1, kept aside").arg(n), clock + n));
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    if (child)
        return;
    qunsetenv(kShared);
    reopen();
    ASSERT_TRUE(copy(textRequest("copied after the restart", clock + 7)));
    std::vector<std::pair<QString, double>> expected = {{"stored before the fault", clock + 1}};
    for (int n = 2; n <= 6; ++n)
        expected.emplace_back(QStringLiteral("copy %1, kept aside").arg(n), clock + n);
    expected.emplace_back("copied after the restart", clock + 7);
    EXPECT_EQ(storedInOrder(), expected);
    EXPECT_FALSE(QFile::exists(journal()));
}

// An image's bytes used to be hashed twice on their way in: once to write the content file outside the
// library's lock, then again under it only to find that file. They are hashed once per write of the
// file now; a copy kept aside keeps its bytes in the journal and is hashed again when it is stored.
TEST_F(CaptureKeptAside, AnImageIsHashedOncePerWriteOfItsFile)
{
    const QByteArray image = ImageBytes::solidBytes(64, 48, Qt::darkMagenta, "PNG", QImage::Format_RGB32);
    const quint64 once = quint64(image.size());
    enum class Path { storedAtOnce, behindOneKeptBefore, keptAsideThenStored };
    const struct {
        const char* label;
        Path path;
        quint64 hashed;
    } cases[] = {
        {"stored at once", Path::storedAtOnce, once},
        {"stored behind a copy kept aside before it", Path::behindOneKeptBefore, once},
        {"kept aside, then stored from the journal", Path::keptAsideThenStored, 2 * once},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        reopen();
        store->deleteHistory(true);
        if (c.path != Path::storedAtOnce)
            refuseItemInserts(db(), true);
        if (c.path == Path::behindOneKeptBefore) {
            EXPECT_EQ(copy(textRequest("kept aside before the image", clock + 1)), std::nullopt);
            refuseItemInserts(db(), false);
        }
        const quint64 before = store->blobs().hashedBytes();
        CaptureRequest picture;
        picture.data = image;
        picture.uti = "image/png";
        picture.createdAt = clock + 2;
        const std::optional<ClipItem> stored = copy(picture);
        if (c.path == Path::keptAsideThenStored) {
            EXPECT_EQ(stored, std::nullopt);
            const std::vector<PendingCopy> kept = PendingCopies::readJournal(journal());
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].content, image) << "the journal keeps the copy's bytes";
            refuseItemInserts(db(), false);
            EXPECT_EQ(store->storeKeptAside(), 1);
        } else {
            EXPECT_TRUE(stored);
        }
        EXPECT_EQ(store->blobs().hashedBytes() - before, c.hashed);
        const std::vector<ClipItem> images = store->items([] {
            ClipStore::Filter filter;
            filter.kinds = {ItemKind::image};
            return filter;
        }());
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(paths.contents(images[0].blobPath), image);
        EXPECT_FALSE(QFile::exists(journal()));
    }
}

// Copies kept aside used to wait for the next copy, a launch or a repair's end: once the library could
// take them again (room made on the disk) and nothing more was copied, they stayed aside. They are
// tried again while any is kept aside, and stored, heard and announced as any copy kept aside is.
TEST_F(CaptureKeptAside, CopiesKeptAsideAreTriedAgainWithoutAnotherCopy)
{
    store->setKeptAsideRetry(std::chrono::milliseconds(50));
    refuseItemInserts(db(), true);
    EXPECT_EQ(copy(textRequest("kept aside, nothing copied after it", clock + 1)), std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // tries refused meanwhile lose nothing
    EXPECT_EQ(store->count(), 0);
    EXPECT_TRUE(QFile::exists(journal()));
    refuseItemInserts(db(), false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (store->count() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<std::pair<QString, double>> expected = {{"kept aside, nothing copied after it", clock + 1}};
    EXPECT_EQ(storedInOrder(), expected);
    EXPECT_FALSE(QFile::exists(journal()));
    store->awaitLater(); // the hearer runs on the queue, after the row is written
    {
        std::lock_guard guard(enrichedLock);
        EXPECT_EQ(enriched, QStringList({"kept aside, nothing copied after it"}));
    }

    // A store that closes while a try is due does not wait for it.
    store->setKeptAsideRetry(std::chrono::hours(1));
    refuseItemInserts(db(), true);
    EXPECT_EQ(copy(textRequest("kept aside at the close", clock + 2)), std::nullopt);
    service.reset();
    store.reset();
    open();
    EXPECT_EQ(store->storeKeptAside(), 1);
}

// The 90-second repeat check used to look at the library only: a copy repeated while the library could
// not take it was kept aside twice and stored twice later. It sees the copies kept aside now, also
// those a restart finds in the journal; the user's pin of a repeat is kept beside the unpinned one.
TEST_F(CaptureKeptAside, ARepeatOfACopyKeptAsideIsARepeat)
{
    refuseItemInserts(db(), true);
    const struct {
        const char* label;
        QString text;
        bool isExplicit;
        bool reopenFirst;
        double laterBy; // the clock moves on first
        std::vector<bool> keptPinned; // the journal's copies afterwards
    } steps[] = {
        {"the first copy", "copied again", false, false, 0, {false}},
        {"its repeat", "  copied again\n", false, false, 0, {false}},
        {"pinned by the user", "copied again", true, false, 0, {false, true}},
        {"pinned again", "copied again", true, false, 0, {false, true}},
        {"a repeat after a restart", "copied again", false, true, 0, {false, true}},
        {"after the window", "copied again", false, false, CaptureService::repeatWindow + 10, {false, true, false}},
    };
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        if (step.reopenFirst) {
            reopen();
            refuseItemInserts(db(), true);
        }
        clock += step.laterBy;
        CaptureRequest request = textRequest(step.text, clock + ++n);
        request.isExplicit = step.isExplicit;
        EXPECT_EQ(copy(request), std::nullopt);
        std::vector<bool> pinned;
        for (const PendingCopy& kept : PendingCopies::readJournal(journal()))
            pinned.push_back(kept.item.isSaved);
        EXPECT_EQ(pinned, step.keptPinned);
    }
    refuseItemInserts(db(), false);
    EXPECT_EQ(store->storeKeptAside(), 3);
    EXPECT_EQ(store->count(), 3);
    EXPECT_FALSE(QFile::exists(journal()));
}
