#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <thread>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Support/ClipStoreInternals.h"
#include "Support/DamagedLibrary.h"
#include "Support/DeathTestChild.h"
#include "Support/Latch.h"
#include "Support/Xclip.h" // waitUntil
#include "Util/WallClock.h"

namespace {

class ClipStoreFileSweepTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LibraryPaths paths{dir.filePath("library")};

    // An image item with a picture and a thumbnail of its own.
    static ClipItem image(ClipStore& store, int n, double createdAt, bool pinned = false)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.kind = ItemKind::image;
        item.createdAt = item.updatedAt = createdAt;
        item.isSaved = pinned;
        item.blobPath = store.blobs().store(QByteArray("picture ") + QByteArray::number(n), "png", BlobStore::Directory::blobs);
        item.thumbnailPath = store.blobs().store(QByteArray("thumbnail ") + QByteArray::number(n), "png", BlobStore::Directory::thumbnails);
        store.insert(item);
        return item;
    }

    // The files of Blobs/ and Thumbnails/, relative to the library folder.
    QSet<QString> contentFiles() const
    {
        QSet<QString> files;
        for (const QString& folder : {paths.blobsDir(), paths.thumbnailsDir()}) {
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.insert(it.next().mid(paths.root.size() + 1));
        }
        return files;
    }

    // The files the library's rows name.
    static QSet<QString> named(ClipStore& store)
    {
        QSet<QString> files;
        for (const Row& row : ClipStoreInternals::database(store).query("SELECT blob_path AS p FROM items UNION SELECT thumb_path FROM items"))
            if (auto path = row.value("p").textValue())
                files.insert(*path);
        return files;
    }
};

// Ends the process the moment a deletion of the store has committed, before it removes any file.
void killOnceADeletionCommits(ClipStore& store)
{
    Database& db = ClipStoreInternals::database(store);
    db.locked([&] {
        sqlite3_trace_v2(db.rawHandle(), SQLITE_TRACE_STMT,
            [](unsigned, void*, void* statement, void*) {
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (sql && QByteArray(sql).startsWith("SELECT blob_path AS path FROM items WHERE blob_path IN"))
                    ::raise(SIGKILL);
                return 0;
            },
            nullptr);
    });
}

} // namespace

// A kill after a deletion step committed and before its files were removed left them for good: nothing
// ever looked at Blobs/ and Thumbnails/ again. The next launch's sweep removes every file no row names.
TEST_F(ClipStoreFileSweepTest, FilesLeftByADeletionCutShortByAKillGoAtTheNextLaunch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const double day = 86400;
    const struct Case {
        const char* name;
        std::function<void(ClipStore&)> remove;
    } cases[] = {
        {"a deletion", [](ClipStore& s) {
             QStringList ids;
             for (const ClipItem& item : s.items())
                 if (!item.isSaved)
                     ids << item.id;
             s.deleteItems(ids);
         }},
        {"a prune", [](ClipStore& s) { s.pruneHistory(30); }},
        {"clearing the history", [](ClipStore& s) { s.deleteHistory(false); }},
    };
    // The child runs this body afresh: it is handed the parent's folder.
    constexpr const char* kShared = "TAVRIX_TEST_SWEPT_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!child) {
            QDir(paths.root).removeRecursively();
            ClipStore store(paths);
            image(store, 0, WallClock::now(), true);
            for (int n = 1; n <= 20; ++n)
                image(store, n, WallClock::now() - 40 * day);
        }
        EXPECT_EXIT(
            {
                ClipStore store(paths);
                killOnceADeletionCommits(store);
                c.remove(store);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        if (child)
            continue;
        ClipStore store(paths);
        const QSet<QString> kept = named(store);
        ASSERT_GT(contentFiles().size(), kept.size()) << "the kill left files no row names";
        store.sweepContentFiles();
        ClipStoreInternals::awaitContentFileSweep(store);
        EXPECT_EQ(contentFiles(), kept);
        EXPECT_GE(kept.size(), 2);
    }
    qunsetenv(kShared);
}

// A file deleted while the application ran on an interim library stayed for good: the library under
// repair might still name it. Once the repaired library has taken the interim one's place it goes.
TEST_F(ClipStoreFileSweepTest, FilesDeletedOnAnInterimLibraryGoAfterTheSwap)
{
    DamagedLibrary::make(paths, 36, DamagedLibrary::Page::root);
    std::optional<LibraryRecovery::Outcome> recovered;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, recovered);
    ASSERT_TRUE(store->isOnInterimLibrary());
    const ClipItem kept = image(*store, 1, store->now());
    const ClipItem deleted = image(*store, 2, store->now());
    store->deleteItems({deleted.id});
    ASSERT_TRUE(QFileInfo::exists(paths.root + "/" + *deleted.blobPath)) << "the library under repair may name it";

    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { recovered = outcome; });
    ASSERT_TRUE(waitUntil([&] { return recovered.has_value(); }, 60000));
    ASSERT_EQ(recovered->failure, std::nullopt);
    ClipStoreInternals::awaitContentFileSweep(*store);
    EXPECT_FALSE(QFileInfo::exists(paths.root + "/" + *deleted.blobPath));
    EXPECT_FALSE(QFileInfo::exists(paths.root + "/" + *deleted.thumbnailPath));
    EXPECT_TRUE(QFileInfo::exists(paths.root + "/" + *kept.blobPath));
    EXPECT_TRUE(QFileInfo::exists(paths.root + "/" + *kept.thumbnailPath));
}

TEST_F(ClipStoreFileSweepTest, AStepLooksItsFilesUpByIndexEvenInALibraryMadeWithoutThem)
{
    const auto plan = [](ClipStore& store) {
        ClipStoreInternals::awaitContentPathIndexes(store);
        return ClipStoreInternals::referencesQueryPlan(store, 3).join("\n");
    };
    {
        ClipStore store(paths);
        const QString made = plan(store);
        EXPECT_FALSE(made.contains("SCAN")) << made.toStdString();
        // As an earlier build left it.
        for (const char* index : {"idx_items_blob_path", "idx_items_thumb_path", "idx_items_favicon_path", "idx_favicons_path"})
            ClipStoreInternals::database(store).execute(QStringLiteral("DROP INDEX %1;").arg(QLatin1String(index)));
        EXPECT_TRUE(plan(store).contains("SCAN"));
    }
    ClipStore store(paths);
    const QString reopened = plan(store);
    EXPECT_FALSE(reopened.contains("SCAN")) << reopened.toStdString();
    for (const char* index : {"idx_items_blob_path", "idx_items_thumb_path", "idx_items_favicon_path", "idx_favicons_path"})
        EXPECT_TRUE(reopened.contains(QLatin1String(index))) << index;
    // Its rows are still known to be tied: the next opening need not read them all.
    EXPECT_EQ(ClipStoreInternals::database(store).scalarInt("SELECT value FROM library_state WHERE key = 'fullTextTied'"),
        ClipStoreInternals::database(store).scalarInt("SELECT schema_version AS value FROM pragma_schema_version"));
}

// The sweep walks a few hundred files a step, and keeps a file written after it began: a capture may
// have written it without a lease, its row still to come.
TEST_F(ClipStoreFileSweepTest, TheSweepWalksEveryStepAndKeepsFilesWrittenAfterItBegan)
{
    ClipStore store(paths);
    const ClipItem kept = image(store, 1, store.now());
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Written as a capture writes them, no row naming them and no lease held.
    const auto write = [&](int n, BlobStore::Directory kind) {
        return paths.root + "/" + store.blobs().store(QByteArray("no row names it ") + QByteArray::number(n), "png", kind);
    };
    QStringList orphans;
    for (int n = 0; n < 450; ++n) { // more than a step's worth in each folder, three in all
        orphans << write(n, n % 3 ? BlobStore::Directory::blobs : BlobStore::Directory::thumbnails);
        QFile file(orphans.back());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    // The queue held, so that the sweep has begun and its first step has not run when the file comes.
    Latch<bool> held, release;
    ClipStoreInternals::database(store).later([&] {
        held.set(true);
        release.wait();
    });
    held.wait();
    store.sweepContentFiles();
    // File times come from a clock that lags the wall clock by up to a tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Written beside the store (its own writes wait for the queue), named as it names its files.
    const QString fresh = paths.blobsDir() + "/ee/ee" + QString(62, 'e') + ".png";
    ASSERT_TRUE(QDir().mkpath(paths.blobsDir() + "/ee"));
    QFile freshFile(fresh);
    ASSERT_TRUE(freshFile.open(QIODevice::WriteOnly));
    freshFile.write("no row names it yet");
    freshFile.close();
    release.set(true);
    ClipStoreInternals::awaitContentFileSweep(store);
    int left = 0;
    for (const QString& orphan : orphans)
        left += QFileInfo::exists(orphan);
    EXPECT_EQ(left, 0) << "files no row names left after the sweep";
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(paths.root + "/" + *kept.blobPath));
    EXPECT_TRUE(QFileInfo::exists(paths.root + "/" + *kept.thumbnailPath));
}
