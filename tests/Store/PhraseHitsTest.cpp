/*
 * Checks PhraseHits against FTS5's own phrase iterator over the rows that PositionListShapes lays
 * out. Two SQL functions work out a row's weighted hit count and column reaches by separate paths,
 * both turn the result into text through describe(), and one SELECT compares the two texts row by
 * row. Each function finds its reader or weights through the user-data pointer given when it was
 * registered.
 */
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>

#include "Store/PhraseHits.h"
#include "Store/PositionListShapes.h"

namespace {

// A row's hits as its text: the weighted count, then each column's reach.
QString describe(double freq, const std::vector<int>& reach)
{
    // Seventeen significant digits tell any two doubles apart, so equal texts mean sums equal to
    // the last bit.
    QString text = QString::number(freq, 'g', 17);
    for (int r : reach)
        text += QLatin1Char(' ') + QString::number(r);
    return text;
}

// "hits(docs)": the row's hits of the first phrase as PhraseHits reads them; "reference(docs)": the
// same, one hit at a time through FTS5's own iterator.
void hits(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**)
{
    auto* reader = static_cast<PhraseHits*>(api->xUserData(fts));
    double freq = 0.0;
    std::vector<int> reach(3, 0);
    if (reader->read(api, fts, freq, reach.data()) != SQLITE_OK)
        return sqlite3_result_error(context, "unreadable", -1);
    const QByteArray text = describe(freq, reach).toUtf8();
    // The bytes belong to a local, so SQLite has to take its own copy before this returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void reference(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int, sqlite3_value**)
{
    const auto& weights = *static_cast<const std::vector<double>*>(api->xUserData(fts));
    double freq = 0.0;
    std::vector<int> reach(weights.size(), 0);
    Fts5PhraseIter it;
    int column = 0, offset = 0;
    for (api->xPhraseFirst(fts, 0, &it, &column, &offset); column >= 0; api->xPhraseNext(fts, &it, &column, &offset)) {
        freq += weights[size_t(column)];
        // Offsets count from 0, so a reach is one past the last hit and 0 means no hit. With
        // weights 4, 3, 2 the row "x filler x" gives 4 + 4 and a reach of 3: "8 3 0 0".
        reach[size_t(column)] = std::max(reach[size_t(column)], offset + 1);
    }
    const QByteArray text = describe(freq, reach).toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

TEST_F(PositionListShapes, PhraseHitsReadEveryLayoutFromTheListsBytes)
{
    fts5_api* fts = nullptr;
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr), SQLITE_OK);
    sqlite3_bind_pointer(statement, 1, &fts, "fts5_api_ptr", nullptr);
    // The step is what makes fts5() write the API pointer into `fts`; until then it stays null.
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    ASSERT_NE(fts, nullptr);
    // Whole weights are multiplied out by column, others added hit by hit.
    for (const std::vector<double>& weights : {std::vector<double>{4.0, 3.0, 2.0}, std::vector<double>{0.7, 1.3, 2.0}}) {
        PhraseHits reader;
        reader.setWeights(weights);
        ASSERT_EQ(fts->xCreateFunction(fts, "hits", &reader, hits, nullptr), SQLITE_OK);
        ASSERT_EQ(fts->xCreateFunction(fts, "reference", const_cast<std::vector<double>*>(&weights), reference, nullptr), SQLITE_OK);
        int rows = 0;
        select(QStringLiteral("SELECT rowid, hits(docs), reference(docs) FROM docs WHERE docs MATCH '\"x\"*'"), [&](sqlite3_stmt* row) {
            ++rows;
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)),
                reinterpret_cast<const char*>(sqlite3_column_text(row, 2)))
                << "row " << sqlite3_column_int64(row, 0) << ", weights " << weights[0];
        });
        // Every row of the fixture has a word starting with x. Without this count an empty result
        // would pass unnoticed.
        EXPECT_EQ(rows, 8);
        EXPECT_TRUE(reader.readsBytes());
    }
}
