/*
 * Checks the best_rows function that FullTextRanking installs on an FTS5 table. One fixture builds
 * a table with thousands of matches and a stop flag, to show that a ranking can be broken off
 * midway. The last test uses the PositionListShapes fixture and compares rowids and scores with
 * SQLite's own bm25. In both, the whole ranking comes back as one blob, which
 * FullTextRanking::rows decodes.
 */
#include <gtest/gtest.h>

#include <QString>
#include <sqlite3.h>

#include "Store/FullTextRanking.h"
#include "Store/PositionListShapes.h"

namespace {

// An in-memory full-text table of numbered notes, each holding the word "shared", ranked with a stop
// that the test decides.
class FullTextRankingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        exec("CREATE VIRTUAL TABLE notes USING fts5(body);");
        exec("BEGIN;");
        // All 3000 notes match "shared", and each seventh (0, 7, 14 and so on) holds it twice, so
        // the scores are not all equal.
        for (int i = 0; i < 3000; ++i)
            exec(QStringLiteral("INSERT INTO notes (body) VALUES ('shared note %1%2');").arg(i).arg(i % 7 ? "" : " shared"));
        exec("COMMIT;");
        // The lambda reads the flag when it is called, so a test can set stop after installing.
        ASSERT_TRUE(FullTextRanking::install(db, "notes", [this] { return stop; }));
    }
    void TearDown() override { sqlite3_close(db); }

    void exec(const QString& sql) { ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK); }

    // The result code of the ranking statement, and the rows it answers.
    int rank(std::vector<FullTextRanking::Ranked>& rows)
    {
        sqlite3_stmt* statement = nullptr;
        // One result row carries the complete ranking, so LIMIT 1 keeps the function from being
        // run again for the other matches.
        sqlite3_prepare_v2(db, "SELECT best_rows(notes, 10, NULL, NULL) FROM notes WHERE notes MATCH 'shared' LIMIT 1",
            -1, &statement, nullptr);
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            // The blob belongs to the statement, so it is copied and decoded before the finalize.
            rows = FullTextRanking::rows(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                sqlite3_column_bytes(statement, 0)));
            // A row means success here; an error code from the step is passed on as it is.
            rc = SQLITE_OK;
        }
        sqlite3_finalize(statement);
        return rc;
    }

    sqlite3* db = nullptr;
    bool stop = false;
};

} // namespace

// The ranking runs inside one call of its function, out of reach of SQLite's own progress checks, so
// it asks whether to stop as it walks the matches.
TEST_F(FullTextRankingTest, ARankingStopsWhenAskedToWhileItWalksTheMatches)
{
    std::vector<FullTextRanking::Ranked> rows;
    ASSERT_EQ(rank(rows), SQLITE_OK);
    EXPECT_EQ(rows.size(), 10u);
    stop = true;
    rows.clear();
    EXPECT_EQ(rank(rows), SQLITE_INTERRUPT);
    EXPECT_TRUE(rows.empty());
}

TEST_F(PositionListShapes, EveryLayoutOfHitsRanksAsBm25Does)
{
    ASSERT_TRUE(FullTextRanking::install(db, "docs", nullptr));
    for (const QString weights : {"1.0, 1.0, 1.0", "4.0, 3.0, 2.0", "0.7, 1.3, 2.1"}) {
        std::vector<FullTextRanking::Ranked> plain;
        // bm25 gives better matches lower scores, so ascending order puts the best first, and
        // equal scores go by the higher rowid.
        select(QStringLiteral("SELECT rowid, bm25(docs, %1) FROM docs WHERE docs MATCH '\"x\"*' ORDER BY 2, 1 DESC").arg(weights),
            [&](sqlite3_stmt* row) { plain.push_back({sqlite3_column_int64(row, 0), sqlite3_column_double(row, 1)}); });
        ASSERT_EQ(plain.size(), 8u);
        // -1 asks for all 8 matches; 3 and 1 must give the first entries of that same order.
        for (const int k : {-1, 3, 1}) {
            std::vector<FullTextRanking::Ranked> ranked;
            select(QStringLiteral("SELECT best_rows(docs, %1, NULL, NULL, %2) FROM docs WHERE docs MATCH '\"x\"*' LIMIT 1")
                       .arg(k)
                       .arg(weights),
                [&](sqlite3_stmt* row) {
                    ranked = FullTextRanking::rows(QByteArray(static_cast<const char*>(sqlite3_column_blob(row, 0)), sqlite3_column_bytes(row, 0)));
                });
            ASSERT_EQ(ranked.size(), k < 0 ? plain.size() : size_t(k)) << weights.toStdString();
            for (size_t i = 0; i < ranked.size(); ++i) {
                EXPECT_EQ(ranked[i].rowid, plain[i].rowid) << weights.toStdString() << " at " << i;
                // Scores are compared exactly, not within a tolerance, so the sums must round just
                // as bm25's do.
                EXPECT_EQ(ranked[i].score, plain[i].score) << weights.toStdString() << " at " << i;
            }
        }
    }
}
