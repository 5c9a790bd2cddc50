// A kill in the middle of the full-text merge that follows a deletion (between two of its steps, or
// inside one): the next opening finishes the merge, and the library is sound, with none of the deleted
// words left in its files.
#include "Store/ClipStoreFixture.h"

#include <QFile>
#include <csignal>

#include "Support/DeathTestChild.h"

namespace {

class ClipStoreMergeKill : public ClipStoreFixture {
protected:
    static QString secretWord(int n) { return QStringLiteral("Qzkilled%1x").arg(n, 3, 10, QLatin1Char('0')); }

    // Kills the process at the start of the `step`th merge statement on the connection, or, when
    // `inside`, a few thousand instructions into it.
    struct KillPoint {
        int step = 1;
        bool inside = false;
        int seen = 0;
    };
    static void killAt(Database& db, KillPoint& point)
    {
        db.locked([&] {
            sqlite3_trace_v2(db.rawHandle(), SQLITE_TRACE_STMT,
                [](unsigned, void* context, void* statement, void*) {
                    auto* at = static_cast<KillPoint*>(context);
                    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                    if (!sql || !QByteArray(sql).contains("'merge'") || ++at->seen != at->step)
                        return 0;
                    if (!at->inside)
                        ::raise(SIGKILL);
                    sqlite3_progress_handler(sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement)), 2000,
                        [](void*) -> int { ::raise(SIGKILL); return 0; }, nullptr);
                    return 0;
                },
                &point);
        });
    }
};

} // namespace

TEST_F(ClipStoreMergeKill, AMergeCutShortByAKillIsFinishedAtTheNextOpening)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kItems = 3000, kDeleted = 6;
    const struct {
        const char* name;
        KillPoint point;
    } cases[] = {
        {"inside the first step", {1, true}},
        {"between two steps", {3, false}},
        {"inside a later step", {3, true}},
    };
    constexpr const char* kShared = "TAVRIX_TEST_MERGE_KILL_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList deleted;
        if (!child) {
            store->deleteHistory(true);
            ClipStoreInternals::awaitFullTextMerge(*store);
            for (int start = 0; start < kItems; start += 100) { // one transaction a batch: several segments
                std::vector<ClipItem> batch;
                for (int i = start; i < start + 100; ++i) {
                    QStringList words;
                    for (int w = 0; w < 40; ++w)
                        words << QStringLiteral("w%1").arg((i * 31 + w * 17) % 5000);
                    if (i % (kItems / kDeleted) == 0)
                        words << secretWord(int(deleted.size()));
                    batch.push_back(makeItem(words.join(' ')));
                    if (i % (kItems / kDeleted) == 0)
                        deleted << batch.back().id;
                }
                store->insertAll(batch);
            }
            ASSERT_EQ(deleted.size(), kDeleted);
            store.reset();
            qputenv("TAVRIX_TEST_MERGE_KILL_IDS", deleted.join(' ').toUtf8());
        }
        EXPECT_EXIT(
            {
                store.reset();
                ClipStore deleting(paths);
                KillPoint point = c.point;
                killAt(ClipStoreInternals::database(deleting), point);
                for (const QString& id : QString::fromUtf8(qgetenv("TAVRIX_TEST_MERGE_KILL_IDS")).split(' '))
                    deleting.deleteItems({id});
                ClipStoreInternals::awaitFullTextMerge(deleting);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        if (child)
            continue;
        open();
        ClipStoreInternals::awaitFullTextMerge(*store);
        const auto check = db().query("PRAGMA integrity_check;");
        ASSERT_FALSE(check.empty());
        EXPECT_EQ(check.front().value("integrity_check").textValue().value_or(""), "ok");
        EXPECT_NO_THROW(db().execute("INSERT INTO items_fts(items_fts) VALUES('integrity-check');"));
        EXPECT_TRUE(db().query("SELECT 1 FROM library_state WHERE key = 'fullTextMergeDue'").empty())
            << "the merge was not finished";
        // The deletions made before the kill are gone; those it came before are still there.
        std::vector<int> gone;
        for (int d = 0; d < kDeleted; ++d) {
            if (!store->item(deleted[d]))
                gone.push_back(d);
            else
                EXPECT_EQ(store->search(secretWord(d)).size(), 1u) << d;
        }
        ASSERT_FALSE(gone.empty()) << "killed before the first deletion";
        EXPECT_EQ(store->count(), kItems - qint64(gone.size()));
        for (const int d : gone)
            EXPECT_TRUE(store->search(secretWord(d)).empty()) << d;
        store.reset(); // the log is folded into the file
        for (const int d : gone)
            EXPECT_EQ(filesHolding(secretWord(d)), 0) << "deleted word " << d << " left in the files";
        open();
    }
    qunsetenv(kShared);
    qunsetenv("TAVRIX_TEST_MERGE_KILL_IDS");
}
