#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "Store/Database.h"

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int secureDeleteOff(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_exec(db, "PRAGMA secure_delete=OFF;", nullptr, nullptr, nullptr);
}

// Marks a file immutable while it lives (chattr +i): not even root may write it then.
class Immutable {
public:
    explicit Immutable(const QString& path) : path_(path) { set_ = QProcess::execute("chattr", {"+i", path_}) == 0; }
    ~Immutable()
    {
        if (set_)
            QProcess::execute("chattr", {"-i", path_});
    }
    bool isSet() const { return set_; }

private:
    QString path_;
    bool set_ = false;
};

} // namespace

// SQLite leaves a deleted row's bytes on the page until something overwrites them (its default, which
// Debian's build changes): a password copied by mistake and deleted stayed in the library file for any
// reader of it to find. Every writing connection overwrites what it deletes.
TEST(DatabaseFileTest, ADeletedRowLeavesNoTraceInTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    const QByteArray secret = "correct horse battery staple, copied by mistake";
    // Every connection starts as SQLite's own default has it, whatever this machine's build says.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&secureDeleteOff));
    {
        Database db(path);
        db.execute("CREATE TABLE t (v TEXT);");
        db.run("INSERT INTO t VALUES (?1)", {QString::fromUtf8(secret)});
        db.execute("PRAGMA wal_checkpoint(TRUNCATE);");
        ASSERT_TRUE(contents(path).contains(secret));
        db.run("DELETE FROM t");
        db.execute("PRAGMA wal_checkpoint(TRUNCATE);");
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&secureDeleteOff));
    EXPECT_FALSE(contents(path).contains(secret));
    EXPECT_FALSE(contents(path + "-wal").contains(secret));
}

// A library file that cannot be written (marked immutable, say) used to open as if it could, every
// write then failing as a "disk I/O error". The opening says why, in the system's words.
TEST(DatabaseFileTest, AFileThatCannotBeWrittenIsNamedWithItsCause)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    Database(path).execute("CREATE TABLE t (v TEXT);");
    const Immutable immutable(path);
    if (!immutable.isSet())
        GTEST_SKIP() << "this file system cannot mark a file immutable";
    try {
        Database db(path);
        ADD_FAILURE() << "opened for writing";
    } catch (const SQLiteError& e) {
        EXPECT_EQ(e.kind(), SQLiteError::Kind::Open);
        EXPECT_EQ(e.message(), QStringLiteral("the library file %1 cannot be written: Operation not permitted").arg(path));
    }
    Database reader(path, Database::Access::readOnly); // reading it is fine
    EXPECT_EQ(reader.scalarInt("SELECT COUNT(*) AS count FROM t"), 0);
}
