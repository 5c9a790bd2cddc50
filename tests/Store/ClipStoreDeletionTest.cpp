#include "Store/ClipStoreFixture.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>
#include <csignal>

#include "Support/DeathTestChild.h"
#include "Support/HeldReader.h"

namespace {

class ClipStoreDeletion : public ClipStoreFixture {
protected:
    QString stored(const QByteArray& bytes, BlobStore::Directory kind = BlobStore::Directory::blobs)
    {
        return store->blobs().store(bytes, "png", kind);
    }
    bool fileExists(const QString& rel) { return QFileInfo::exists(paths.root + "/" + rel); }
    ClipItem withFiles(const std::optional<QString>& blob, const std::optional<QString>& thumb = std::nullopt)
    {
        ClipItem item = makeItem("image", ItemKind::image);
        item.blobPath = blob;
        item.thumbnailPath = thumb;
        store->insert(item);
        return item;
    }
};

} // namespace

TEST_F(ClipStoreDeletion, FilesGoOnlyWhenNothingRefersToThem)
{
    // Each case: the items made, which of them are deleted, and whether the shared file stays.
    struct Case {
        const char* name;
        std::function<QStringList(const QString& file)> setUp; // answers the ids to delete
        bool kept;
    };
    const Case cases[] = {
        {"two items share a blob, both deleted",
            [&](const QString& f) { return QStringList{withFiles(f).id, withFiles(f).id}; }, false},
        {"two items share a blob, one deleted",
            [&](const QString& f) { withFiles(f); return QStringList{withFiles(f).id}; }, true},
        {"one item's thumbnail is another's blob",
            [&](const QString& f) { withFiles(f); return QStringList{withFiles(std::nullopt, f).id}; }, true},
        {"a site icon record names it",
            [&](const QString& f) { store->recordFavicon("example.com", f); return QStringList{withFiles(f).id}; }, true},
        {"an item's metadata names it as its site icon",
            [&](const QString& f) {
                ClipItem link = makeItem("https://example.com", ItemKind::link);
                link.metadata["faviconPath"] = f;
                store->insert(link);
                return QStringList{withFiles(std::nullopt, f).id};
            },
            true},
        {"a lease is held while the last item goes",
            [&](const QString& f) {
                auto lease = std::make_shared<BlobStore::Lease>();
                store->blobs().store("shared bytes", "png", BlobStore::Directory::blobs, lease.get());
                leases.push_back(lease);
                return QStringList{withFiles(f).id};
            },
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(); // a fresh library for each case
        store->deleteHistory(true);
        db().execute("DELETE FROM favicons;");
        const QString file = stored("shared bytes");
        const QStringList ids = c.setUp(file);
        store->deleteItems(ids);
        EXPECT_EQ(fileExists(file), c.kept);
        leases.clear();
    }
}

TEST_F(ClipStoreDeletion, APathOutsideTheLibraryIsNeverRemoved)
{
    const QString outside = dir.filePath("outside");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const ClipItem a = withFiles("../outside");
    const ClipItem b = withFiles(outside, "Blobs/../../outside");
    EXPECT_EQ(store->deleteItems({a.id, b.id}), 2);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(ClipStoreDeletion, DeletionRemovesRowsFullTextAndMembershipsAndAnnouncesEveryId)
{
    const QString file = stored("bytes");
    const ClipItem a = withFiles(file, stored("thumb", BlobStore::Directory::thumbnails));
    const ClipItem b = inserted("second words");
    const auto c = store->createCollection("C");
    store->add({a.id, b.id}, c->id);
    deliveredEvents();
    EXPECT_EQ(store->deleteItems({a.id, "unknown", b.id}), 2);
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(fullTextRows(), 0);
    EXPECT_TRUE(foundTexts("second").isEmpty());
    EXPECT_EQ(db().scalarInt("SELECT COUNT(*) AS count FROM collection_items"), 0);
    EXPECT_FALSE(fileExists(file));
    EXPECT_EQ(deliveredEvents(), (std::vector<ClipStore::Change>{
        {ClipStore::Change::Deleted{a.id}}, {ClipStore::Change::Deleted{"unknown"}}, {ClipStore::Change::Deleted{b.id}}}));
    EXPECT_EQ(store->deleteItems({}), 0);
    EXPECT_TRUE(deliveredEvents().empty());
}

TEST_F(ClipStoreDeletion, AFailedDeletionTouchesNothing)
{
    const QString file = stored("bytes");
    const ClipItem a = withFiles(file);
    deliveredEvents();
    denyFullTextWrites();
    EXPECT_THROW(store->deleteItems({a.id}), SQLiteError);
    EXPECT_EQ(store->item(a.id), a);
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(deliveredEvents().empty());
}

TEST_F(ClipStoreDeletion, LongListsAreDeletedInBatches)
{
    QStringList ids;
    db().write([&] {
        for (int i = 0; i < 1203; ++i)
            ids << inserted(QString("item %1").arg(i)).id;
    });
    EXPECT_EQ(store->deleteItems(ids), 1203);
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(fullTextRows(), 0);
}

TEST_F(ClipStoreDeletion, PruneDeletesOnlyUnpinnedItemsPastTheCutOff)
{
    const double day = 86400;
    const ClipItem old = inserted("old", ItemKind::text, clock - 31 * day);
    ClipItem pinned = makeItem("pinned", ItemKind::text, clock - 400 * day);
    pinned.isSaved = true;
    store->insert(pinned);
    const ClipItem edge = inserted("edge", ItemKind::text, clock - 30 * day);
    const ClipItem fresh = inserted("fresh");
    EXPECT_EQ(store->pruneHistory(0), 0);
    EXPECT_EQ(store->pruneHistory(-3), 0);
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(store->pruneHistory(30), 1);
    EXPECT_FALSE(store->item(old.id));
    for (const ClipItem& kept : {pinned, edge, fresh})
        EXPECT_TRUE(store->item(kept.id));
    EXPECT_EQ(store->pruneHistory(30), 0);
}

TEST_F(ClipStoreDeletion, DeleteHistoryKeepsPinnedItemsUnlessAskedAndCompactsTheFile)
{
    ClipItem pinned = makeItem("pinned");
    pinned.isSaved = true;
    store->insert(pinned);
    db().write([&] {
        for (int i = 0; i < 300; ++i)
            inserted(QString("filler paragraph %1 ").arg(i).repeated(30));
    });
    EXPECT_EQ(store->deleteHistory(false), 300);
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(foundTexts("pinned"), QStringList{"pinned"});
    EXPECT_EQ(store->databaseSizeBytes(), QFileInfo(paths.databaseFile()).size());
    EXPECT_LT(store->databaseSizeBytes(), 200 * 1024);
    EXPECT_EQ(QFileInfo(paths.databaseFile() + "-wal").size(), 0);
    EXPECT_EQ(store->deleteHistory(true), 1);
    EXPECT_EQ(store->count(), 0);
}

TEST_F(ClipStoreDeletion, ClearingNeverWaitsForAnotherConnectionsReaderAndTheLogIsCutBackAfterIt)
{
    // Enough text that compacting the file is a bulk write, which asks for the log to be cut back.
    const QString paragraph = QString("words of an unpinned paragraph ").repeated(32);
    db().write([&] {
        for (int i = 0; i < 2000; ++i)
            inserted(paragraph + QString::number(i));
    });
    ClipItem pinned = makeItem("pinned");
    pinned.isSaved = true;
    store->insert(pinned);
    const QString log = paths.databaseFile() + "-wal";

    // A reader that would hold a waiting deletion for its whole length lets go by itself after 3 s.
    HeldReader reader(paths.databaseFile(), std::chrono::seconds(3));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(store->deleteHistory(false), 2000);
    // Well short of the reader's 3 s, with room for a slow build (the sanitizers) on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(store->count(), 1);
    EXPECT_EQ(foundTexts("pinned"), QStringList{"pinned"});
    EXPECT_GT(QFileInfo(log).size(), 0) << "the reader still needs the log";

    // Once it has let go, a later write has the log emptied and cut back.
    reader.release();
    db().write([&] {
        for (int i = 0; i < 400; ++i)
            inserted(paragraph + QString::number(i));
    });
    Checkpointer* checkpointer = ClipStoreInternals::checkpointer(*store);
    ASSERT_NE(checkpointer, nullptr);
    const auto cutBack = [&] { return QFileInfo(log).size() < 1024 * 1024; };
    for (int attempt = 0; attempt < 500 && !cutBack(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(cutBack()) << QFileInfo(log).size();
}

// A clearing of the history cut short by a kill (a logout, a crash) used to leave what it had not yet
// deleted, for good: 68,641 of 100,000 items, and nothing said. The library records a clearing under
// way, and the next start finishes it.
TEST_F(ClipStoreDeletion, AClearingCutShortByAKillIsFinishedAtTheNextStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kShared = "TAVRIX_TEST_CLEARING_CUT_SHORT_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    QStringList pinned;
    if (!child) {
        std::vector<ClipItem> items;
        for (int n = 0; n < 3000; ++n) {
            ClipItem item = makeItem(QStringLiteral("note %1 of the history").arg(n), ItemKind::text, 1000 + n);
            item.isSaved = n % 500 == 0;
            if (item.isSaved)
                pinned << item.id;
            items.push_back(item);
        }
        store->insertAll(items);
        store.reset();
    }
    EXPECT_EXIT(
        {
            store.reset();
            ClipStore clearing(paths);
            // Killed once the second write commits: the record of the clearing, then its first step.
            Database& db = ClipStoreInternals::database(clearing);
            db.locked([&] {
                sqlite3_wal_hook(db.rawHandle(), [](void*, sqlite3*, const char*, int) {
                    static int commits = 0;
                    if (++commits == 2)
                        ::raise(SIGKILL);
                    return SQLITE_OK;
                }, nullptr);
            });
            clearing.deleteHistory(false);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    if (child)
        return;
    qunsetenv(kShared);
    open();
    const qint64 left = store->count();
    EXPECT_GT(left, qint64(pinned.size())) << "the kill came after the whole clearing";
    EXPECT_LT(left, 3000) << "the kill came before the first step";
    // Copied after the restart, before the clearing is finished beside the launch: it stays, though
    // the first step freed the rowids at the top.
    const ClipItem copied = inserted("copied after the restart");
    const std::optional<qint64> finished = store->finishClearing();
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(*finished, left - pinned.size());
    EXPECT_EQ(store->count(), pinned.size() + 1);
    EXPECT_TRUE(store->item(copied.id).has_value());
    for (const QString& id : pinned)
        EXPECT_TRUE(store->item(id).has_value());
    open();
    EXPECT_EQ(store->finishClearing(), std::nullopt); // finished once
}

// The clearing deletes the rows up to the newest one there when it began, a step at a time, the newest
// first when the pinned items stay; a copy stored between two steps took the rowid the first step
// freed and a later step deleted it.
TEST_F(ClipStoreDeletion, ACopyStoredBetweenTwoStepsOfAClearingStays)
{
    for (const bool includingPinned : {false, true}) {
        SCOPED_TRACE(includingPinned ? "with the pinned items" : "without the pinned items");
        open();
        store->deleteHistory(true);
        std::vector<ClipItem> items;
        for (int n = 0; n < 3000; ++n) {
            items.push_back(makeItem(QStringLiteral("note %1 of the history").arg(n), ItemKind::text, 1000 + n));
            items.back().isSaved = n % 500 == 0;
        }
        store->insertAll(items);
        struct Trace {
            ClipStore* store;
            int steps = 0;
            ClipItem copy;
        } trace{store.get(), 0, makeItem("copied while the history is cleared")};
        db().locked([&] {
            sqlite3_trace_v2(db().rawHandle(), SQLITE_TRACE_STMT,
                [](unsigned, void* context, void* statement, void*) {
                    auto* t = static_cast<Trace*>(context);
                    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                    if (sql && QByteArray(sql).startsWith("DELETE FROM items WHERE") && ++t->steps == 1)
                        // Next on the library's queue, between the first two steps.
                        ClipStoreInternals::database(*t->store).later([t] { t->store->insert(t->copy); });
                    return 0;
                },
                &trace);
        });
        store->deleteHistory(includingPinned);
        db().locked([&] { sqlite3_trace_v2(db().rawHandle(), 0, nullptr, nullptr); });
        EXPECT_GT(trace.steps, 2);
        EXPECT_TRUE(store->item(trace.copy.id).has_value()) << "the copy was cleared";
        EXPECT_EQ(store->count(), (includingPinned ? 0 : 6) + 1);
    }
}

TEST_F(ClipStoreDeletion, DeletedWordsAreNotLeftInTheLibraryFileOnceCheckpointed)
{
    // Words no other item has, each stored whole somewhere in the file while its item exists: the
    // full-text index keeps a word's last letters literally whatever the word before it shares.
    const QStringList secrets{"SECRETquixotrynda", "SECRETvorpelzandu", "SECRETmirthwexolb"};
    const QString secretText = (secrets.join(' ') + " hunter2 password ").repeated(200);
    const double day = 86400;
    struct Case {
        const char* name;
        std::function<void(ClipStore&, const ClipItem& secret)> remove;
    };
    const Case cases[] = {
        {"deleted", [](ClipStore& s, const ClipItem& secret) { s.deleteItems({secret.id}); }},
        {"pruned", [](ClipStore& s, const ClipItem&) { s.pruneHistory(30); }},
        {"history cleared", [](ClipStore& s, const ClipItem&) { s.deleteHistory(false); }},
    };
    const auto filesHolding = [&](const QString& word) {
        int holding = 0;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile file(paths.databaseFile() + suffix);
            if (file.open(QIODevice::ReadOnly) && file.readAll().toLower().contains(word.toLower().right(10).toUtf8()))
                ++holding;
        }
        return holding;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        store->deleteHistory(true);
        // Items before and after it, each written on its own, so that the index has several segments.
        ClipItem pinned = makeItem("pinned words");
        pinned.isSaved = true;
        store->insert(pinned);
        for (int i = 0; i < 60; ++i)
            inserted(QString("filler paragraph number %1 with common words").arg(i));
        const ClipItem secret = inserted(secretText, ItemKind::text, clock - 40 * day);
        for (int i = 0; i < 60; ++i)
            inserted(QString("later paragraph number %1 with common words").arg(i));
        for (const QString& word : secrets)
            ASSERT_GT(filesHolding(word), 0) << qPrintable(word);

        c.remove(*store, secret);
        ClipStoreInternals::awaitFullTextMerge(*store);
        store.reset(); // the log is folded into the file
        for (const QString& word : secrets)
            EXPECT_EQ(filesHolding(word), 0) << qPrintable(word);
    }
}

TEST_F(ClipStoreDeletion, ClearingHistoryOutlivesTheCheckpointerItBeganWith)
{
    // A repair replaces the checkpointer while a clearing runs on another thread (AddressSanitizer
    // sees a clearing that kept the one it began with).
    db().write([&] {
        for (int i = 0; i < 300; ++i)
            inserted(QString("item %1").arg(i));
    });
    struct Trace {
        ClipStore* store;
        bool replaced = false;
    } trace{store.get()};
    db().locked([&] {
        sqlite3_trace_v2(db().rawHandle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                auto* t = static_cast<Trace*>(context);
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (!t->replaced && sql && QByteArray(sql).startsWith("DELETE FROM items WHERE")) {
                    t->replaced = true;
                    // Next on the library's queue, between two steps of the clearing.
                    ClipStoreInternals::database(*t->store).later([s = t->store] { ClipStoreInternals::replaceCheckpointer(*s); });
                }
                return 0;
            },
            &trace);
    });
    std::thread clearing([&] { EXPECT_EQ(store->deleteHistory(true), 300); });
    clearing.join();
    db().locked([&] { sqlite3_trace_v2(db().rawHandle(), 0, nullptr, nullptr); });
    EXPECT_TRUE(trace.replaced);
    EXPECT_EQ(store->count(), 0);
}
