/*
 * Runs Database against a real SQLite file and pins down what its callers may rely on:
 * transactions and savepoints, waiting between threads, value storage, error texts, scalar
 * results, the write count and row lookup. Tests open the database in the fixture's temporary
 * folder and judge it mostly through its own queries. Some transaction tests also attach a
 * StatementLog, which listens to SQLite's trace hook, so that the exact order of BEGIN, SAVEPOINT
 * and COMMIT can be compared. The log keeps a reference to the database and must be declared after
 * it, so that it detaches while the connection is still open.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Store/Database.h"

namespace {

// GoogleTest makes a new fixture for each test, so no test sees another's file. The Database is a
// local of the test body and is gone before the folder is deleted along with the fixture.
class DatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("test.sqlite"); }
};

// Records every statement the connection runs, in order, as SQLite reports it.
class StatementLog {
public:
    explicit StatementLog(Database& db) : db_(db)
    {
        // SQLite keeps the raw this pointer as the hook's context, so the log must stay at one
        // address and clear the hook in its destructor; otherwise a later statement would call
        // into a dead object.
        db_.locked([this] { sqlite3_trace_v2(db_.rawHandle(), SQLITE_TRACE_STMT, &StatementLog::trace, this); });
    }
    ~StatementLog()
    {
        db_.locked([this] { sqlite3_trace_v2(db_.rawHandle(), 0, nullptr, nullptr); });
    }
    // Transaction statements only: BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE.
    QStringList transactionStatements()
    {
        std::lock_guard guard(mutex_);
        QStringList out;
        // None of the words is the start of another, so a statement is listed at most once.
        // "ROLLBACK TO sp1;" matches ROLLBACK and keeps its full text.
        for (const QString& s : statements_)
            for (const char* word : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE"})
                if (s.startsWith(QLatin1String(word)))
                    out << s;
        return out;
    }

private:
    static int trace(unsigned, void* context, void* statement, void*)
    {
        auto self = static_cast<StatementLog*>(context);
        // The hook runs on whichever thread runs the statement, so the list needs its own lock.
        std::lock_guard guard(self->mutex_);
        // sqlite3_sql gives the text as prepared, with placeholders such as ?1 left in, not the
        // bound values. Trimming matters because the filter looks at the first characters.
        self->statements_ << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).trimmed();
        return 0;
    }

    Database& db_;
    std::mutex mutex_;
    QStringList statements_;
};

// The alias matters: scalarInt looks for a column named "value" or "count". The -1 stands for no
// answer and cannot be mistaken for a real row count.
qint64 count(Database& db) { return db.scalarInt("SELECT COUNT(*) AS count FROM t").value_or(-1); }

} // namespace

TEST_F(DatabaseTest, OpeningCreatesAnEmptyDatabaseInWalModeWithForeignKeys)
{
    Database db(path());
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(db.userVersion(), 0);
    EXPECT_EQ(db.query("PRAGMA journal_mode;").at(0).value("journal_mode"), SQLValue("wal"));
    EXPECT_EQ(db.query("PRAGMA foreign_keys;").at(0).value("foreign_keys"), SQLValue(1));
    db.setUserVersion(3);
    EXPECT_EQ(db.userVersion(), 3);
}

TEST_F(DatabaseTest, TheWriteAheadLogIsCutBackOnceACheckpointHasEmptiedIt)
{
    // A long session's log grew with its largest transaction and never gave the space back.
    Database db(path());
    db.execute("CREATE TABLE t (v BLOB);");
    const QByteArray chunk(64 * 1024, 'x');
    const QString wal = path() + "-wal";
    db.write([&] {
        // One transaction carries all the chunks, so the log has to hold them all before a
        // checkpoint can empty it. Page headers in the log come on top of the data, hence the
        // strictly greater size expected below.
        for (qint64 written = 0; written < 3 * Database::walSizeLimit; written += chunk.size())
            db.run("INSERT INTO t VALUES (?)", {SQLValue(chunk)});
    });
    ASSERT_GT(QFileInfo(wal).size(), 3 * Database::walSizeLimit);
    // A checkpoint copies pages into the database, but SQLite starts the log over only when a
    // later write begins. The small writes give it that chance.
    for (int i = 0; i < 3; ++i)
        db.run("INSERT INTO t VALUES (?)", {SQLValue(QByteArray("small"))});
    EXPECT_LE(QFileInfo(wal).size(), Database::walSizeLimit);
    // The division matches the loop only while three times the limit is a multiple of the
    // 65536-byte chunk; with any other limit the loop would insert one row more.
    EXPECT_EQ(count(db), 3 * Database::walSizeLimit / chunk.size() + 3);
}

TEST_F(DatabaseTest, NestedWritesUseSavepointsInOrder)
{
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER);");
    StatementLog log(db);
    // The body's return value comes back through write, here the 7. The outermost level counts as
    // depth 1, so the nested ones see 2 and 3.
    const int result = db.write([&] {
        db.run("INSERT INTO t VALUES (1)");
        db.write([&] {
            db.run("INSERT INTO t VALUES (2)");
            EXPECT_EQ(db.transactionDepth(), 2);
            db.write([&] { EXPECT_EQ(db.transactionDepth(), 3); });
        });
        return 7;
    });
    EXPECT_EQ(result, 7);
    // Savepoints are numbered from the first nested level: depth 2 is sp1, depth 3 is sp2. The
    // inner one is released first, and a level that changes nothing still gets its savepoint.
    EXPECT_EQ(log.transactionStatements(),
        QStringList({"BEGIN IMMEDIATE;", "SAVEPOINT sp1;", "SAVEPOINT sp2;", "RELEASE sp2;", "RELEASE sp1;", "COMMIT;"}));
    EXPECT_EQ(count(db), 2);
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_F(DatabaseTest, AFailedNestedLevelUndoesOnlyItsOwnChanges)
{
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER);");
    StatementLog log(db);
    db.write([&] {
        db.run("INSERT INTO t VALUES (1)");
        try {
            db.write([&] {
                db.run("INSERT INTO t VALUES (2)");
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        // Catching the inner error keeps the outer level alive: depth is back to 1, and row 1 can
        // still be committed.
        EXPECT_EQ(db.transactionDepth(), 1);
    });
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so a RELEASE has
    // to follow it.
    EXPECT_EQ(log.transactionStatements(),
        QStringList({"BEGIN IMMEDIATE;", "SAVEPOINT sp1;", "ROLLBACK TO sp1;", "RELEASE sp1;", "COMMIT;"}));
    EXPECT_EQ(db.query("SELECT v FROM t").size(), 1u);
    EXPECT_EQ(db.scalarInt("SELECT v AS value FROM t"), 1);
    EXPECT_EQ(db.transactionDepth(), 0);
}

TEST_F(DatabaseTest, AFailedOutermostBodyLeavesNoTraceAndItsOwnErrorReachesTheCaller)
{
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER);");
    StatementLog log(db);
    // The inner level succeeds and is released, but a released savepoint merges into its parent,
    // so its row goes with the outer ROLLBACK too and the count is 0. The exception must keep its
    // type and not turn into a SQLiteError.
    EXPECT_THROW(db.write([&] {
        db.run("INSERT INTO t VALUES (1)");
        db.write([&] { db.run("INSERT INTO t VALUES (2)"); });
        throw std::out_of_range("outer");
    }),
        std::out_of_range);
    EXPECT_EQ(log.transactionStatements(),
        QStringList({"BEGIN IMMEDIATE;", "SAVEPOINT sp1;", "RELEASE sp1;", "ROLLBACK;"}));
    EXPECT_EQ(count(db), 0);
    EXPECT_EQ(db.transactionDepth(), 0);
}

// A COMMIT that fails (here a deferred foreign key) must roll the level back and report the COMMIT's error.
TEST_F(DatabaseTest, AFailedCommitRollsBackAndThrowsTheCommitError)
{
    Database db(path());
    db.execute("CREATE TABLE p (id INTEGER PRIMARY KEY);"
               "CREATE TABLE t (v INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);");
    try {
        // The insert itself passes, because a deferred key is checked at COMMIT. SQLite leaves the
        // transaction open when that check fails, so an explicit rollback is needed.
        db.write([&] { db.run("INSERT INTO t VALUES (5)"); });
        FAIL() << "the commit should fail";
    } catch (const SQLiteError& e) {
        EXPECT_EQ(e.kind(), SQLiteError::Kind::Step);
        EXPECT_EQ(e.description(), "sqlite step failed: FOREIGN KEY constraint failed");
    }
    EXPECT_EQ(count(db), 0);
    EXPECT_EQ(db.transactionDepth(), 0);
    // A transaction still open from the failure would make this new BEGIN fail. With the parent
    // row 5 in place the same insert now commits.
    db.write([&] { db.run("INSERT INTO p VALUES (5)"); db.run("INSERT INTO t VALUES (5)"); });
    EXPECT_EQ(count(db), 1);
}

TEST_F(DatabaseTest, ABodySeesItsOwnUncommittedChanges)
{
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER);");
    db.write([&] {
        db.run("INSERT INTO t VALUES (1)");
        EXPECT_EQ(count(db), 1);
    });
}

TEST_F(DatabaseTest, AnotherThreadsQueryDuringAWriteSeesOnlyTheCommittedResult)
{
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER);");
    std::atomic<bool> asking{false};
    // A plain variable is enough: the reader writes it, and the test looks at it only after join.
    qint64 seen = -1;
    // Declared outside the body so that it can be joined after the write has ended. Joining inside
    // would deadlock, since the reader's query waits for the transaction to finish.
    std::thread reader;
    db.write([&] {
        db.run("INSERT INTO t VALUES (1)");
        reader = std::thread([&] {
            asking = true;
            seen = count(db);
        });
        while (!asking)
            std::this_thread::yield();
        // Give the reader every chance to slip in between the two inserts.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        db.run("INSERT INTO t VALUES (2)");
    });
    reader.join();
    // 0 would mean the reader saw the state before the write, 1 that it slipped in between the
    // inserts.
    EXPECT_EQ(seen, 2);
}

TEST_F(DatabaseTest, TransactionsFromManyThreadsNeverInterleave)
{
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (0);");
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 50; ++n)
                db.write([&] {
                    // Reading and then updating in two statements loses increments if two
                    // transactions overlap. Four threads times 50 rounds give 200 only when each
                    // body runs alone.
                    const qint64 v = *db.scalarInt("SELECT v AS value FROM t");
                    db.run("UPDATE t SET v = ?1", {v + 1});
                });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(db.scalarInt("SELECT v AS value FROM t"), 200);
}

TEST_F(DatabaseTest, ValuesRoundTripByStorageClass)
{
    Database db(path());
    // A column without a declared type has no affinity that converts values, so SQLite stores each
    // one in the class it was bound with.
    db.execute("CREATE TABLE t (v);");
    // The smallest 64-bit integer is written as a subtraction because its digits alone do not fit
    // a signed literal. Texts and blobs with a NUL inside are given an explicit length, or they
    // would end at that byte.
    const struct {
        const char* name;
        SQLValue value;
        const char* storageClass;
    } cases[] = {
        {"int", SQLValue(qint64(-9223372036854775807LL - 1)), "integer"},
        {"int max", SQLValue(qint64(9223372036854775807LL)), "integer"},
        {"double", SQLValue(1734300000.123456789), "real"},
        {"text", SQLValue(QString::fromUtf8("Café \xF0\x9F\x98\x80")), "text"},
        {"text with NUL", SQLValue(QString::fromUtf8("a\0b", 3)), "text"},
        {"empty text", SQLValue(QString("")), "text"},
        {"empty blob", SQLValue(QByteArray()), "blob"},
        {"blob with NUL", SQLValue(QByteArray("\x00\x01\xff", 3)), "blob"},
        {"null", SQLValue(), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.run("DELETE FROM t");
        EXPECT_EQ(db.run("INSERT INTO t VALUES (?1)", {c.value}), 1);
        const auto rows = db.query("SELECT v, typeof(v) AS type, length(CAST(v AS BLOB)) AS bytes FROM t");
        ASSERT_EQ(rows.size(), 1u);
        // Two separate checks: the value must read back equal, and typeof must name the class
        // SQLite really stored, so an empty blob that turned into NULL is caught.
        EXPECT_EQ(rows[0].value("v"), c.value);
        EXPECT_EQ(rows[0].value("type"), SQLValue(c.storageClass));
    }
    // The whole text went in, not just the part before the NUL.
    db.run("DELETE FROM t");
    db.run("INSERT INTO t VALUES (?1)", {QString::fromUtf8("a\0b", 3)});
    // length() of a text stops at the first NUL, so the cast to BLOB is what makes it count all 3
    // bytes.
    EXPECT_EQ(db.scalarInt("SELECT length(CAST(v AS BLOB)) AS value FROM t"), 3);
}

TEST_F(DatabaseTest, ErrorTextsAreExact)
{
    Database db(path());
    db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY);");
    // Runs a call and answers its error text, or "no error" if nothing was thrown, so that a
    // missing failure shows up as a plain mismatch.
    const auto description = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const SQLiteError& e) {
            EXPECT_STREQ(e.what(), e.description().toUtf8().constData());
            return e.description();
        }
        return QString("no error");
    };
    // Prepare errors carry the SQL on a second line; the step errors below do not.
    EXPECT_EQ(description([&] { db.query("SELEC 1"); }), "sqlite prepare failed: near \"SELEC\": syntax error\nSQL: SELEC 1");
    // SQLite prepares blank text without an error but yields no statement. Database reports that
    // as a failed prepare, hence the odd "not an error".
    EXPECT_EQ(description([&] { db.run("  "); }), "sqlite prepare failed: not an error\nSQL:   ");
    db.run("INSERT INTO t VALUES (1)");
    EXPECT_EQ(description([&] { db.run("INSERT INTO t VALUES (1)"); }), "sqlite step failed: UNIQUE constraint failed: t.id");
    EXPECT_EQ(description([&] { db.execute("CREATE TABLE t (x);"); }), "sqlite step failed: table t already exists");
    // SQLite creates a missing file but not the folders above it.
    EXPECT_EQ(description([&] { Database(dir.filePath("missing/folder/x.sqlite")); }),
        "sqlite open failed: unable to open database file");
}

// A value that cannot be bound must fail the call, not run the statement with NULL in its place.
TEST_F(DatabaseTest, AFailedBindIsAnError)
{
    Database db(path());
    db.execute("CREATE TABLE t (v);");
    // The statement has one parameter, so the second value has no place to go. The empty table
    // afterwards shows that the insert did not run with the first value alone.
    EXPECT_THROW(db.run("INSERT INTO t VALUES (?1)", {1, 2}), SQLiteError);
    EXPECT_EQ(count(db), 0);
}

TEST_F(DatabaseTest, ScalarIntAndRunResults)
{
    Database db(path());
    db.execute("CREATE TABLE t (v); INSERT INTO t VALUES (1), (2);");
    EXPECT_EQ(db.scalarInt("SELECT COUNT(*) AS count FROM t"), 2);
    EXPECT_EQ(db.scalarInt("SELECT 5 AS value, 6 AS count"), 5);
    // "value" is tried first, but a text there is passed over and the integer in "count" is taken.
    // Any other column name, no row, or even SQL that does not prepare gives nullopt instead of an
    // exception.
    EXPECT_EQ(db.scalarInt("SELECT 'x' AS value, 6 AS count"), 6);
    EXPECT_EQ(db.scalarInt("SELECT 5 AS other"), std::nullopt);
    EXPECT_EQ(db.scalarInt("SELECT v AS value FROM t WHERE v > 9"), std::nullopt);
    EXPECT_EQ(db.scalarInt("SELECT nonsense"), std::nullopt);
    EXPECT_EQ(db.run("UPDATE t SET v = 3 WHERE v = 9"), 0);
    EXPECT_EQ(db.run("UPDATE t SET v = v + 10"), 2);
    EXPECT_EQ(db.query("SELECT 1 AS a, 2 AS a").at(0).value("a"), SQLValue(2));
}

TEST_F(DatabaseTest, TheWriteCountMovesWithEveryWriteAndNeverWithAReadOrAFailure)
{
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (0);");
    struct Case {
        const char* name;
        std::function<void()> step;
        bool writes;
    };
    // What counts is that a statement able to write has run, not that data changed: a DELETE
    // matching no row moves the count, and so does a body that is rolled back. A statement that
    // fails to prepare does not.
    const std::vector<Case> cases = {
        {"query", [&] { db.query("SELECT v FROM t"); }, false},
        {"scalar", [&] { db.scalarInt("SELECT COUNT(*) AS count FROM t"); }, false},
        {"read body", [&] { db.read([&] { db.query("SELECT v FROM t"); }); }, false},
        {"failed prepare", [&] { EXPECT_THROW(db.run("UPDATE nowhere SET v = 1"), SQLiteError); }, false},
        {"run", [&] { db.run("UPDATE t SET v = v + 1"); }, true},
        {"run that changes no row", [&] { db.run("DELETE FROM t WHERE v < 0"); }, true},
        {"query that writes", [&] { db.query("INSERT INTO t VALUES (5) RETURNING v"); }, true},
        {"script", [&] { db.execute("UPDATE t SET v = 2;"); }, true},
        {"write body", [&] { db.write([&] { db.run("UPDATE t SET v = 3"); }); }, true},
        {"failed write body", [&] {
             EXPECT_THROW(db.write([&] {
                 db.run("UPDATE t SET v = 4");
                 throw std::runtime_error("undone");
             }), std::runtime_error);
         }, true},
    };
    for (const Case& c : cases) {
        const quint64 before = db.writeCount();
        c.step();
        // Only movement is checked, not its size, as one step may raise the count by more than
        // one.
        EXPECT_EQ(db.writeCount() > before, c.writes) << c.name;
    }
}

TEST_F(DatabaseTest, AWriteCountTakenDuringATransactionIsBehindOnceItCommits)
{
    // What a reader on another thread saw while the transaction was open is older than its commit.
    Database db(path());
    db.execute("CREATE TABLE t (v INTEGER);");
    quint64 during = 0;
    db.write([&] {
        db.run("INSERT INTO t VALUES (1)");
        // The thread is joined inside the open transaction, so writeCount must answer without
        // waiting for the write to end, unlike a query.
        std::thread([&] { during = db.writeCount(); }).join();
    });
    EXPECT_GT(db.writeCount(), during);
}

TEST_F(DatabaseTest, RowsShareTheirColumnNamesAndTheLaterOfTwoNamesWins)
{
    Database db(path());
    db.execute("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y');");
    // The places are a 0, b 1, a 2 and n 3. The second "a" hides the first, so the rows answer 10
    // and 20 and not 1 and 2.
    const auto rows = db.query("SELECT a, b, a * 10 AS a, NULL AS n FROM t ORDER BY a");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("a"), SQLValue(10));
    EXPECT_EQ(rows[1].value("a"), SQLValue(20));
    EXPECT_EQ(rows[1].value("b"), SQLValue("y"));
    EXPECT_TRUE(rows[0].value("n").isNull());
    EXPECT_TRUE(rows[0].value("missing").isNull());
    EXPECT_TRUE(Row().value("a").isNull());
    // A place to look first is only a hint: a wrong one, or the earlier of two names, falls back.
    EXPECT_EQ(rows[0].value("b", 1), SQLValue("x"));
    EXPECT_EQ(rows[0].value("b", 3), SQLValue("x"));
    EXPECT_EQ(rows[0].value("b", 99), SQLValue("x"));
    // Place 0 does hold an "a", but the earlier one with the value 1; the answer must still be 10.
    EXPECT_EQ(rows[0].value("a", 0), SQLValue(10));
    EXPECT_TRUE(rows[0].value("missing", -1).isNull());
    // place tells a NULL column from one that is absent, which value cannot, as both read as null.
    EXPECT_EQ(rows[0].place("n"), 3);
    EXPECT_EQ(rows[0].place("missing"), -1);
    // Equal rows: the same names with the same values, in any order.
    EXPECT_TRUE(rows[0] == Row(QHash<QString, SQLValue>{{"n", SQLValue()}, {"b", SQLValue("x")}, {"a", SQLValue(10)}}));
    EXPECT_FALSE(rows[0] == rows[1]);
    // A row lacking "n" differs from one where "n" is NULL.
    EXPECT_FALSE(rows[0] == Row(QHash<QString, SQLValue>{{"a", SQLValue(10)}, {"b", SQLValue("x")}}));
}
