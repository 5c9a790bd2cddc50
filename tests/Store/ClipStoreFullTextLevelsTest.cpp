#include "Store/ClipStoreFixture.h"

#include <QFile>
#include <QThread>
#include <algorithm>

#include "Store/FullTextStructure.h"

namespace {

// FTS5's structure grows a level with every merge of the whole index and reads a structure of more
// than 2,000 levels as a damaged file; every deletion merges the whole index.
constexpr int kFewLevels = 16;

class ClipStoreFullTextLevels : public ClipStoreFixture {
protected:
    void expectSound()
    {
        const auto check = db().query("PRAGMA integrity_check;");
        ASSERT_FALSE(check.empty());
        EXPECT_EQ(check.front().value("integrity_check").textValue().value_or(""), "ok");
        EXPECT_NO_THROW(db().execute("INSERT INTO items_fts(items_fts) VALUES('integrity-check');"));
    }

    // Counts the full-text merge statements the store's connection runs; with `gathering`, only those
    // that begin a merge (a negative count), each of which rewrites the whole index.
    static int tracedMerges(Database& db, const std::function<void()>& body, bool gathering = false)
    {
        struct Count {
            bool gathering;
            int merges = 0;
        } count{gathering};
        db.locked([&] {
            sqlite3_trace_v2(db.rawHandle(), SQLITE_TRACE_STMT,
                [](unsigned, void* context, void* statement, void*) {
                    auto* c = static_cast<Count*>(context);
                    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
                    const QByteArray text(sql ? sql : "");
                    sqlite3_free(sql);
                    if (text.contains("'merge'") && (!c->gathering || text.contains("'merge', -")))
                        ++c->merges;
                    return 0;
                },
                &count);
        });
        body();
        db.locked([&] { sqlite3_trace_v2(db.rawHandle(), 0, nullptr, nullptr); });
        return count.merges;
    }
};

QString secretWord(int n) { return QStringLiteral("Qzsecret%1x").arg(n, 4, 10, QLatin1Char('0')); }

} // namespace

TEST_F(ClipStoreFullTextLevels, TheStructureRecordReadsAndWritesAsFts5Does)
{
    for (int i = 0; i < 40; ++i)
        inserted(QString("note %1 of several segments").arg(i));
    const auto rows = db().query("SELECT block FROM items_fts_data WHERE id = 10");
    ASSERT_EQ(rows.size(), 1u);
    const QByteArray record = *rows.front().value("block").blobValue();
    const std::optional<FullTextStructure> structure = FullTextStructure::decode(record);
    ASSERT_TRUE(structure.has_value());
    EXPECT_EQ(structure->encode(), record);
    EXPECT_GT(structure->segmentCount, 1u);

    // Cut short, padded or in a later SQLite's format it is not read.
    EXPECT_FALSE(FullTextStructure::decode(record.left(record.size() - 1)).has_value());
    EXPECT_FALSE(FullTextStructure::decode(record + '\0').has_value());
    EXPECT_FALSE(FullTextStructure::decode(record.left(4) + QByteArray("\xff\x00\x00\x01", 4) + record.mid(4)).has_value());

    // Dropping empty levels keeps every segment in its order and the lowest levels as they are.
    FullTextStructure grown = *structure;
    grown.levels.insert(grown.levels.end(), 3000, FullTextStructure::Level{});
    grown.levels.push_back({0, {{99, 1, 7}}});
    ++grown.segmentCount;
    const auto order = [](const FullTextStructure& s) {
        std::vector<std::uint64_t> ids;
        for (const auto& level : s.levels)
            for (const auto& segment : level.segments)
                ids.push_back(segment.id);
        return ids;
    };
    const auto before = order(grown);
    ASSERT_TRUE(FullTextStructure::decode(grown.encode()).has_value()) << "a record past FTS5's limit is read";
    EXPECT_TRUE(grown.dropEmptyLevels(8));
    EXPECT_EQ(order(grown), before);
    EXPECT_LE(grown.levels.size(), std::max<std::size_t>(8, structure->levels.size()) + 1);
    EXPECT_FALSE(grown.dropEmptyLevels(8));
}

// Deletions one at a time while copies arrive, each merged at once, between the steps of the merges
// that follow them: the levels stay a few, the index sound, every copy kept and no deleted word left.
// bench/full_text_ageing runs the long form.
TEST_F(ClipStoreFullTextLevels, ManySingleDeletionsKeepTheIndexSmallSoundAndFreeOfTheirWords)
{
    constexpr int kItems = 3000, kDeletions = 300;
    std::vector<ClipItem> all;
    QStringList secretIds;
    for (int start = 0; start < kItems; start += 100) { // one transaction a batch: several segments
        std::vector<ClipItem> batch;
        for (int i = start; i < start + 100; ++i) {
            const bool secret = i % (kItems / kDeletions) == 0;
            batch.push_back(makeItem(secret ? QString("holding %1 once").arg(secretWord(int(secretIds.size())))
                                            : QString("note %1 about the project and its plans").arg(i)));
            if (secret)
                secretIds << batch.back().id;
        }
        store->insertAll(batch);
    }
    ASSERT_EQ(secretIds.size(), kDeletions);
    // Each deletion's merge begins at once, as deletions far apart do: hundreds of merges of the whole index.
    ClipStoreInternals::setFullTextMergePause(*store, std::chrono::milliseconds(0));
    int copies = 0, most = 0;
    for (int d = 0; d < kDeletions; ++d) {
        ASSERT_EQ(store->deleteItems({secretIds[d]}), 1);
        // Copies queue between the steps of the merge that the deletion started.
        for (int c = 0; c < 2; ++c, ++copies)
            inserted(QString("copy %1 arriving meanwhile").arg(copies));
        most = std::max(most, ClipStoreInternals::fullTextLevels(*store));
        if (d % 10 == 9)
            ClipStoreInternals::awaitFullTextMerge(*store);
    }
    ClipStoreInternals::awaitFullTextMerge(*store);
    const int levels = ClipStoreInternals::fullTextLevels(*store);
    EXPECT_GT(levels, 0);
    EXPECT_LE(levels, kFewLevels);
    EXPECT_LE(most, kFewLevels) << "levels grew while the deletions ran";
    expectSound();
    EXPECT_EQ(store->count(), kItems - kDeletions + copies);
    ClipStore::Filter every;
    every.limit = kItems * 2;
    EXPECT_EQ(store->search("arriving", every).size(), size_t(copies));
    EXPECT_TRUE(store->search(secretWord(7)).empty());

    store.reset(); // the log is folded into the file
    int left = 0;
    for (int d = 0; d < kDeletions; ++d)
        left += filesHolding(secretWord(d)) > 0;
    EXPECT_EQ(left, 0) << "deleted words left in the files";
}

// A library whose index an earlier build grew past FTS5's 2,000 levels reads as damaged ("database
// disk image is malformed"); its first opening by this build drops the empty levels before FTS5 reads
// them.
TEST_F(ClipStoreFullTextLevels, AnIndexGrownPastItsLevelsIsBroughtBackAtTheOpening)
{
    std::vector<ClipItem> filler;
    for (int i = 0; i < 100; ++i)
        filler.push_back(makeItem(QString("filler %1 with the words of an ordinary day at work").arg(i)));
    store->insertAll(filler);
    const ClipItem findable = inserted("a note that stays findable");
    store.reset();
    {
        Database raw(paths.databaseFile());
        const Row row = raw.query("SELECT rowid AS r FROM items WHERE id = ?1", {findable.id}).front();
        const qint64 rowid = *row.value("r").intValue();
        // What every deletion of the earlier build did: a whole merge after a change, two levels more
        // each time.
        int levels = 0;
        for (int i = 0; i < 2000 && levels <= 2000; ++i) {
            raw.run("INSERT OR REPLACE INTO items_fts(rowid, item_id, body) VALUES(?1, ?2, ?3)",
                {SQLValue::Int{rowid}, findable.id, *findable.text});
            raw.execute("INSERT INTO items_fts(items_fts) VALUES('optimize');");
            const auto block = raw.query("SELECT block FROM items_fts_data WHERE id = 10").front().value("block").blobValue();
            levels = int(FullTextStructure::decode(*block)->levels.size());
        }
        ASSERT_GT(levels, 2000);
    }
    {
        Database other(paths.databaseFile());
        EXPECT_THROW(other.query("SELECT rowid FROM items_fts WHERE items_fts MATCH 'findable'"), SQLiteError)
            << "FTS5 reads 2,000 levels and more as damage";
    }
    open();
    EXPECT_LE(ClipStoreInternals::fullTextLevels(*store), kFewLevels);
    EXPECT_EQ(foundTexts("findable"), QStringList{"a note that stays findable"});
    expectSound();
}

// The launch prunes the expired history every time; most days nothing has expired. Nor does the
// panel's kept page go stale for a merge, which changes no item.
TEST_F(ClipStoreFullTextLevels, APruneThatDeletesNothingNeitherWritesNorMerges)
{
    for (int i = 0; i < 20; ++i)
        inserted(QString("recent note %1").arg(i));
    const quint64 before = store->writeCount();
    const int merges = tracedMerges(db(), [&] {
        EXPECT_EQ(store->pruneHistory(30), 0);
        ClipStoreInternals::awaitFullTextMerge(*store);
    });
    EXPECT_EQ(merges, 0);
    EXPECT_EQ(store->writeCount(), before);
}

TEST_F(ClipStoreFullTextLevels, TheMergeAfterADeletionLeavesTheWriteCountAsItWas)
{
    QStringList ids;
    for (int i = 0; i < 50; ++i)
        ids << inserted(QString("note %1").arg(i)).id;
    quint64 afterDeletion = 0;
    const int merges = tracedMerges(db(), [&] {
        store->deleteItems({ids[10]});
        afterDeletion = store->writeCount();
        ClipStoreInternals::awaitFullTextMerge(*store);
    });
    EXPECT_GT(merges, 0);
    EXPECT_EQ(store->writeCount(), afterDeletion);
}

// Pressing Delete on one item after another: the deletions share one rewrite of the index, and the
// merge still comes on its own a moment later, with no one waiting for it.
TEST_F(ClipStoreFullTextLevels, DeletionsOneAfterAnotherShareOneMerge)
{
    QStringList ids;
    for (int i = 0; i < 120; ++i)
        ids << inserted(QString("note %1 %2").arg(i).arg(secretWord(i))).id;
    ClipStoreInternals::awaitFullTextMerge(*store);
    ClipStoreInternals::setFullTextMergePause(*store, std::chrono::minutes(1)); // longer than the deletions take
    const int gathered = tracedMerges(db(), [&] {
        for (int i = 0; i < 5; ++i)
            store->deleteItems({ids[i * 10]});
        ClipStoreInternals::awaitFullTextMerge(*store); // begins the merge at once
    }, true);
    EXPECT_EQ(gathered, 1);
    expectSound();

    ClipStoreInternals::setFullTextMergePause(*store, std::chrono::milliseconds(100));
    store->deleteItems({ids[1]});
    const auto due = [&] { return !db().query("SELECT 1 FROM library_state WHERE key = 'fullTextMergeDue'").empty(); };
    EXPECT_TRUE(due());
    for (int waited = 0; due() && waited < 600; ++waited)
        QThread::msleep(100);
    EXPECT_FALSE(due()) << "the merge did not come after its pause";
}
