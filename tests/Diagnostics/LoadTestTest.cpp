/*
 * Checks the load test from the count on its command line to the report it prints. Count parsing
 * and number formatting are tested as plain tables without a library. The other tests share a
 * fixture whose store lies in a temporary folder, and let the load test seed it, capture into it
 * and query it. Where a write must fail, a trigger is put into the database first, so the failure
 * comes at a known row while the load test runs unchanged.
 */
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Util/LaunchOptions.h"
#include <sqlite3.h>

#include "Store/Settings.h"
#include "Diagnostics/LoadTest.h"
#include "Diagnostics/LoadTestCorpus.h"
#include "Diagnostics/LoadTestReport.h"
#include "Platform/UserDefaults.h"
#include "Store/ClipStore.h"
#include "Support/ImageBytes.h"

namespace {

TEST(LoadTest, ParsedCount)
{
    // The number must fill the whole argument, with at most one sign, so spaces around it give no
    // count. One above INT64_MAX gives none either, instead of wrapping round. Of two --load-test
    // flags the first one counts.
    const struct { std::vector<std::string> arguments; std::optional<int64_t> count; } cases[] = {
        {{"tavrix", "--load-test", "20000"}, 20000},
        {{"tavrix", "--load-test", "+5"}, 5},
        {{"tavrix", "--load-test", "-3"}, -3},
        {{"tavrix", "--load-test", "abc"}, std::nullopt},
        {{"tavrix", "--load-test", " 7"}, std::nullopt},
        {{"tavrix", "--load-test", "7 "}, std::nullopt},
        {{"tavrix", "--load-test", "+"}, std::nullopt},
        {{"tavrix", "--load-test", "+-4"}, std::nullopt},
        {{"tavrix", "--load-test", "9223372036854775807"}, INT64_MAX},
        {{"tavrix", "--load-test", "9223372036854775808"}, std::nullopt},
        {{"tavrix", "--load-test", "--library"}, std::nullopt},
        {{"tavrix", "--load-test"}, std::nullopt},
        {{"tavrix", "--load-test", "12", "--load-test", "99"}, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadTest::parsedCount(LaunchOptions(c.arguments)), c.count) << c.arguments.back();
}

TEST(LoadTestReport, DurationsAndBlocks)
{
    EXPECT_EQ(LoadTestReport::fmt(1.0), "1.00s");
    EXPECT_EQ(LoadTestReport::fmt(12.345), "12.35s");
    EXPECT_EQ(LoadTestReport::fmt(0.5), "500.00ms");
    EXPECT_EQ(LoadTestReport::fmt(0.0000004), "0.00ms");

    // Samples 0, 1, … n-1 seconds in reverse order: the percentiles read the sorted indices.
    const struct { size_t n; double p50; double p95; } cases[] = {{200, 100, 190}, {40, 20, 38}, {10, 5, 9}, {20, 10, 19}, {1, 0, 0}};
    // Each sample's value equals its place after sorting, so the expected percentiles are
    // themselves indices: with 10 samples p50 is 5 and p95 is 9. Passing them in reverse makes a
    // summary that forgets to sort fail.
    for (const auto& c : cases) {
        std::vector<double> samples;
        for (size_t i = c.n; i-- > 0;)
            samples.push_back(double(i));
        const LoadTestReport::Summary s = LoadTestReport::summarize(samples);
        EXPECT_EQ(s.p50, c.p50) << c.n;
        EXPECT_EQ(s.p95, c.p95) << c.n;
        EXPECT_EQ(s.max, double(c.n - 1)) << c.n;
        EXPECT_DOUBLE_EQ(s.mean, double(c.n - 1) / 2) << c.n;
    }
    EXPECT_EQ(LoadTestReport::block("Label", {0.001, 0.002, 0.003}),
        QStringList({"Label", "  mean 2.00ms   p50 2.00ms   p95 3.00ms   max 3.00ms"}));
    // A megabyte is 1024 × 1024 bytes here, so 1572864 is 1.5 of them, and memory that shrank
    // keeps its minus sign.
    EXPECT_EQ(LoadTestReport::megabytes(-1572864), "-1.5 MB");
}

class LoadTestStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<ClipStore>(LibraryPaths{dir.filePath("library")});
        settings = std::make_unique<Settings>(std::make_shared<UserDefaults>(QStringLiteral("loadtest.scratch")));
    }

    // A second connection to the same file makes row inserts fail once `rows` items exist.
    void failInsertsFrom(int rows)
    {
        // The trigger is stored in the database file, so it still acts on the store's inserts
        // after this connection is closed. A TEMP trigger would be seen by this connection alone.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(store->paths().databaseFile()).constData(), &db), SQLITE_OK);
        // The count is taken before each insert: with 700 rows allowed, the 701st is refused.
        // ABORT undoes only the failing statement, so removing the earlier rows of the same batch
        // is left to the code under test.
        const QByteArray sql = "CREATE TRIGGER full BEFORE INSERT ON items WHEN (SELECT count(*) FROM items) >= "
            + QByteArray::number(rows) + " BEGIN SELECT RAISE(ABORT, 'library full'); END;";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Declared before the store, and so destroyed after it: the library is let go before its
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<ClipStore> store;
    std::unique_ptr<Settings> settings;
};

TEST_F(LoadTestStore, SeedsInBatchesNewestFirst)
{
    // The counts lie around the batch boundary at 500: nothing, one short of it, exactly on it and
    // one past it.
    for (const int64_t count : {0, 499, 500, 501}) {
        // Each round must start empty or the store's count would include the round before. The
        // argument makes pinned items go too, and the corpus has some, item 0 among them. The last
        // round's 501 items stay for the checks below.
        store->deleteHistory(true);
        const LoadTest::SeedOutcome outcome = LoadTest::seed(count, *store);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.written, count);
        EXPECT_EQ(store->count(), count);
    }
    ClipStore::Filter all;
    all.limit = 1000;
    const std::vector<ClipItem> items = store->items(all);
    // Stops the test here on a wrong size, since front() and back() on an empty vector are
    // undefined.
    ASSERT_EQ(items.size(), 501u);
    // Newest first in store order means item 0 first, the last one close to 90 days older.
    EXPECT_EQ(items.front().text, LoadTestCorpus::item(0, 0).text);
    // The 501 items divide 90 days into 501 steps, and first and last are 500 steps apart: about
    // 7,760,479 of 7,776,000 seconds.
    EXPECT_NEAR(items.front().createdAt - items.back().createdAt, 500.0 / 501.0 * 90 * 86400, 1);
}

TEST_F(LoadTestStore, FailingBatchIsRolledBackAndEarlierBatchesStay)
{
    // The first 500 items are committed. The next batch fails after 200 more rows, and these are
    // rolled back, so 500 remain and not 700.
    failInsertsFrom(700);
    const LoadTest::SeedOutcome outcome = LoadTest::seed(1200, *store);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->contains("library full")) << outcome.error->toStdString();
    EXPECT_EQ(outcome.written, 500);
    EXPECT_EQ(store->count(), 500);
    EXPECT_EQ(store->search("clipboard").size() > 0, true);
}

TEST_F(LoadTestStore, ReportPrintsEveryBlockWithTrueCounts)
{
    // The report groups digits by the default locale, and the expected lines have commas, as in
    // 1,000. The checks after the call compare finished text, so the system locale can return
    // before them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    failInsertsFrom(1010); // the capture step's last 190 inserts fail
    QString printed;
    QTextStream out(&printed);
    // Failed captures are counted in the report but do not change the result, which stays 0.
    EXPECT_EQ(LoadTest::report(LaunchOptions({"tavrix", "--load-test", "1000"}), *store, *settings, out), 0);
    QLocale::setDefault(QLocale::system());
    const QStringList lines = printed.split('\n');
    EXPECT_EQ(lines.value(0), "Load test — 1,000 items into " + store->paths().root);
    EXPECT_EQ(lines.value(1), "");
    EXPECT_EQ(lines.value(2), "Seeding");
    // Times, rates and sizes differ from run to run, so these lines are matched by shape or by
    // their opening words.
    EXPECT_TRUE(QRegularExpression("^  wrote 1,000 items in [0-9.]+m?s  \\([0-9,]+/s\\)$").match(lines.value(3)).hasMatch())
        << lines.value(3).toStdString();
    EXPECT_TRUE(lines.value(4).startsWith("  library on disk ")) << lines.value(4).toStdString();
    EXPECT_TRUE(lines.value(5).startsWith("  memory after writing ")) << lines.value(5).toStdString();
    EXPECT_TRUE(printed.contains("Capture into a full library\n  mean "));
    EXPECT_TRUE(printed.contains("  ✗ 190 of 200 inserts failed\n"));
    EXPECT_TRUE(printed.contains("Summon (empty query)\n  mean "));
    EXPECT_TRUE(printed.contains("Search \"zzzqqq\" → 0 hits\n"));
    EXPECT_TRUE(printed.contains("Search \"swift\" → "));
    EXPECT_TRUE(printed.contains("Typing \"screenshot\" letter by letter\n"));
    // 41 browse builds, ten searches of 1 + 41, eleven typing passes of ten builds.
    EXPECT_TRUE(printed.contains("Memory\n  after 571 queries: "));
    // 80,093 is the length of corpus item 499, the only one of the long paragraph items pinned in
    // the corpus tests that falls within the first 1,000.
    EXPECT_TRUE(printed.contains("Loading the largest item (80,093 chars)\n")) << printed.toStdString();
    EXPECT_TRUE(printed.endsWith(" over baseline\n\n"));
    EXPECT_EQ(printed.count("  mean "), 14); // capture, summon, ten searches, typing, largest item
}

TEST_F(LoadTestStore, ScreenshotsFromAFolder)
{
    QTemporaryDir folder;
    const QByteArray png = ImageBytes::solidBytes(40, 30, Qt::darkCyan);
    const QByteArray jpeg = ImageBytes::solidBytes(40, 30, Qt::darkRed, "jpeg");
    // b.PNG shows that the extension counts in either case, and notes.txt that other files are
    // passed over. d.png sorts fourth, beyond the count of 3.
    const struct { const char* name; QByteArray bytes; } files[] = {
        {"b.PNG", png}, {"a.jpg", jpeg}, {"C.jpeg", jpeg}, {"notes.txt", "x"}, {"d.png", png},
    };
    for (const auto& f : files) {
        QFile file(folder.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.bytes);
    }
    const std::vector<std::string> arguments = {"tavrix", "--screenshots", folder.path().toStdString(),
        "--screenshot-count", "3"};
    // By code point upper case sorts first: C.jpeg, a.jpg, b.PNG are taken. a.jpg holds the same bytes as
    // C.jpeg, so the capture service folds it into that pinned item and it is not counted.
    EXPECT_EQ(LoadTest::seedScreenshots(LaunchOptions(arguments), *store, *settings), 2);
    const std::vector<ClipItem> shots = store->items();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].title, "C");
    EXPECT_EQ(shots[0].uti, "public.jpeg");
    EXPECT_EQ(shots[1].title, "b");
    EXPECT_EQ(shots[1].uti, "public.png");
    EXPECT_EQ(shots[0].kind, ItemKind::screenshot);
    EXPECT_TRUE(shots[0].isSaved && shots[1].isSaved);
    EXPECT_EQ(shots[0].source.appName, "Screenshot");
    // C.jpeg and b.PNG are two places apart in the sorted list at 900 seconds a place, so the
    // folded a.jpg leaves a gap.
    EXPECT_NEAR(shots[0].createdAt - shots[1].createdAt, 1800, 0.01); // its position still counts
    // The flag without a folder after it adds nothing and returns 0.
    EXPECT_EQ(LoadTest::seedScreenshots(LaunchOptions({"tavrix", "--screenshots"}), *store, *settings), 0);
}

} // namespace
