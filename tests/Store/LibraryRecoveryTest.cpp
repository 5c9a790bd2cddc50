#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Support/ClipStoreInternals.h"
#include "Support/DamagedLibrary.h"
#include "Support/LogCapture.h"
#include "Support/Xclip.h" // waitUntil

#include <sqlite3.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LibraryRecoveryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LibraryPaths paths{dir.filePath("library")};
    const QDateTime now{QDate(2026, 12, 16), QTime(21, 35, 12)};
};

} // namespace

// A damaged page used to open without a word: the checks at opening failed into a log line, the
// history read as empty and new copies went on into the malformed file. The launch finds the damage
// either opening the library or, for the pages the opening does not read, in its read of every row
// beside the launch; both replace the library.
TEST_F(LibraryRecoveryTest, ADamagedLibraryIsMovedAsideAndEveryItemStillReadableIsKept)
{
    using DamagedLibrary::Page;
    enum class Found { opening, afterTheLaunch };
    const struct { const char* name; Page page; int inLog; Found found; } cases[] = {
        {"a leaf page", Page::leaf, 0, Found::afterTheLaunch},
        {"the root page", Page::root, 0, Found::opening},
        // Items written without their full-text rows: the opening checks every row, and meets the page.
        {"a leaf page, the newest items only in the log", Page::leaf, 5, Found::opening},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(paths.root).removeRecursively();
        const DamagedLibrary::Made made = DamagedLibrary::make(paths, 36, c.page, c.inLog);
        const QByteArray log = contents(paths.databaseFile() + "-wal");
        std::optional<LibraryRecovery::Outcome> recovered;
        LogCapture lines("app.tavrix.store");
        // As the application launches: the opening, its recovery in session, then the read of every row.
        const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, recovered);
        EXPECT_EQ(recovered.has_value(), c.found == Found::opening);
        store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { recovered = outcome; });
        store->readEveryRowAside();

        ASSERT_TRUE(waitUntil([&] { return recovered.has_value(); }, 5000));
        EXPECT_GT(made.items - made.lost, 0);
        EXPECT_EQ(recovered->kept, made.items - made.lost);
        EXPECT_EQ(store->count(), recovered->kept);
        EXPECT_EQ(QFileInfo(recovered->damagedFile).dir(), QDir(paths.root));
        EXPECT_TRUE(QFileInfo(recovered->damagedFile).fileName().startsWith("fenwix-damaged-")) << recovered->damagedFile.toStdString();
        // The damaged file and its log are kept as they were; the new library is sound and searchable.
        EXPECT_EQ(contents(recovered->damagedFile), made.damaged);
        EXPECT_EQ(contents(recovered->damagedFile + "-wal"), log);
        EXPECT_EQ(store->integrityProblem(), std::nullopt);
        const QString newest = DamagedLibrary::text(made.items - 1);
        EXPECT_EQ(store->search(newest.section(' ', 0, 1)).size(), 1u);
        EXPECT_TRUE(waitUntil([&] { return lines.lines().join('\n').contains("kept " + QString::number(recovered->kept) + " items"); }, 5000));
        EXPECT_EQ(QDir(paths.root).entryList({"fenwix-damaged-*.sqlite"}).size(), 1);
    }
}

// The launch used to read every row before anything could use the library: seconds at 100,000 items.
// It now reads the schema and the newest rows, as many pages at 3,000 items as at 300.
TEST_F(LibraryRecoveryTest, TheLaunchReadsNoMoreOfALibraryTenTimesLarger)
{
    const auto add = [&](int count) {
        ClipStore store(paths);
        std::vector<ClipItem> items;
        for (int n = 0; n < count; ++n) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.text = QStringLiteral("note %1 ").arg(n) + QString(300, QLatin1Char('x'));
            item.createdAt = item.updatedAt = 1'000'000 + n;
            items.push_back(item);
        }
        store.insertAll(items);
    };
    const auto pagesReadLaunching = [&] {
        std::optional<LibraryRecovery::Outcome> recovered;
        const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, recovered);
        EXPECT_FALSE(recovered.has_value());
        return ClipStoreInternals::pagesReadSinceOpening(*store);
    };
    add(300);
    const int small = pagesReadLaunching();
    add(2700);
    const int large = pagesReadLaunching();
    EXPECT_LE(large, small + 4) << "pages read launching on 300 items: " << small << ", on 3,000 items: " << large;
}

TEST_F(LibraryRecoveryTest, ASoundLibraryOpensAsItIs)
{
    ClipStore(paths).insertAll({});
    std::optional<LibraryRecovery::Outcome> recovered;
    LibraryRecovery::open(paths, recovered);
    EXPECT_FALSE(recovered.has_value());
    EXPECT_EQ(QDir(paths.root).entryList({"fenwix-damaged-*"}), QStringList());
}

TEST_F(LibraryRecoveryTest, TheDamagedFileIsNamedWithTheDateAndNeverTakesAnExistingName)
{
    QDir().mkpath(paths.root);
    const QString first = LibraryRecovery::asideName(paths, now);
    EXPECT_EQ(first, paths.root + "/fenwix-damaged-2026-12-16-213512.sqlite");
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(LibraryRecovery::asideName(paths, now), paths.root + "/fenwix-damaged-2026-12-16-213512-2.sqlite");
}

// Damage met while the library is open (a read or a copy that answers SQLITE_CORRUPT) used to read as
// an empty history, and every later copy failed.
TEST_F(LibraryRecoveryTest, ALibraryFoundDamagedWhileOpenIsReplacedOnTheMainThread)
{
    DamagedLibrary::fill(paths, 36);
    std::optional<LibraryRecovery::Outcome> recovered;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, recovered);
    ASSERT_FALSE(recovered.has_value());
    int bulks = 0;
    store->observe([&](const ClipStore::Change& change) { bulks += std::holds_alternative<ClipStore::Change::Bulk>(change.value); });
    std::optional<LibraryRecovery::Outcome> replaced;
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { replaced = outcome; });

    const DamagedLibrary::Made made = DamagedLibrary::damage(paths, DamagedLibrary::Page::leaf);
    // A write of another connection makes the store read its pages afresh.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(paths.databaseFile()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "PRAGMA user_version=3;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store->items().empty()); // the read meets the damage

    ASSERT_TRUE(waitUntil([&] { return replaced.has_value(); }, 5000));
    EXPECT_EQ(replaced->kept, 36 - made.lost);
    EXPECT_EQ(store->count(), replaced->kept);
    EXPECT_EQ(store->items().size(), size_t(replaced->kept));
    EXPECT_EQ(store->search("item 35").size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return bulks == 1; }, 5000)); // observers read the library afresh
    EXPECT_EQ(contents(replaced->damagedFile), made.damaged);
    ClipItem later;
    later.id = ClipItem::makeID();
    later.text = "stored after the repair";
    store->insert(later);
    EXPECT_EQ(store->count(), replaced->kept + 1);
    EXPECT_EQ(store->integrityProblem(), std::nullopt);
}
