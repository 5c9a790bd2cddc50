#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <sqlite3.h>

// Rows whose hits are laid out in every way a position list can hold them: in one column or several,
// one hit or long runs of them, next to each other or thousands of words apart.
class PositionListShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_TRUE(run("CREATE VIRTUAL TABLE docs USING fts5(a, b, c);"));
        const auto filler = [](int n) { return QStringList(n, QStringLiteral("filler")).join(' '); };
        const QString rows[][3] = {
            {"x", "", ""},
            {"", "", "xa"},
            {"x filler x", "", ""}, // the first of several hits: the plainest
            {"x x x x x x x x x x x x x x x x x x x", "", ""}, // a run longer than eight
            {"x " + filler(130) + " x", "x", "x " + filler(20000) + " xb"}, // two- and three-byte distances
            {filler(7) + " x x " + filler(3) + " x x x x x x x x x x", "", filler(200) + " x"},
            {"", "x " + filler(9), "x"},
            {filler(50), filler(50) + " x", ""},
        };
        for (const auto& row : rows) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO docs (a, b, c) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
            for (int c = 0; c < 3; ++c) {
                const QByteArray text = row[c].toUtf8();
                sqlite3_bind_text(insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
        }
    }
    void TearDown() override { sqlite3_close(db); }

    bool run(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Runs the statement and hands each row to `each`.
    template <typename F>
    void select(const QString& sql, F&& each)
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW)
            each(statement);
        sqlite3_finalize(statement);
    }

    sqlite3* db = nullptr;
};
