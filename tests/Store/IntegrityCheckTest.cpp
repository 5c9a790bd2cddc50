#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "Store/ClipStore.h"
#include "Store/IntegrityCheck.h"
#include "Support/DamagedLibrary.h"

namespace {

class IntegrityCheckTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LibraryPaths paths{dir.filePath("library")};
};

} // namespace

// The check runs table by table on several connections: damage in any of the library's trees, and in
// its list of free pages, is still found, and a sound library passes.
TEST_F(IntegrityCheckTest, DamageInEveryKindOfPageIsFoundAndASoundLibraryPasses)
{
    using DamagedLibrary::Page;
    const struct { const char* name; std::optional<Page> page; } cases[] = {
        {"sound", std::nullopt},
        {"an item leaf", Page::leaf},
        {"the item table's root", Page::root},
        {"an index", Page::index},
        {"the full-text index", Page::fullText},
        {"the free pages", Page::freeList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(paths.root).removeRecursively();
        if (c.page)
            DamagedLibrary::make(paths, 80, *c.page);
        else
            DamagedLibrary::fill(paths, 80);
        const std::optional<QString> problem = IntegrityCheck::firstProblem(paths.databaseFile());
        EXPECT_EQ(problem.has_value(), c.page.has_value()) << problem.value_or("").toStdString();
    }
}

// Table names come from the file: one made to read as more than a name is only ever a name.
TEST_F(IntegrityCheckTest, ATableNameFromTheFileNeverBecomesPartOfAStatement)
{
    DamagedLibrary::fill(paths, 10);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(paths.databaseFile()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE \"x'); DROP TABLE items; --\" (a); INSERT INTO \"x'); DROP TABLE items; --\" VALUES (1);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    EXPECT_EQ(IntegrityCheck::firstProblem(paths.databaseFile()), std::nullopt);
    ClipStore store(paths);
    EXPECT_EQ(store.count(), 10);
}

TEST_F(IntegrityCheckTest, AFileThatIsNoLibrarySaysWhy)
{
    ASSERT_TRUE(QDir().mkpath(paths.root));
    QFile file(paths.databaseFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    const std::optional<QString> problem = IntegrityCheck::firstProblem(paths.databaseFile());
    ASSERT_TRUE(problem.has_value());
    EXPECT_FALSE(problem->isEmpty());
}
