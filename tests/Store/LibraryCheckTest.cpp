#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <QTemporaryDir>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Support/DamagedLibrary.h"
#include "Support/Xclip.h" // waitUntil

namespace {

// Looks at once and often, and counts the library idle at once.
ClipStore::CheckTiming quick()
{
    ClipStore::CheckTiming timing;
    timing.idleSeconds = 0;
    timing.pollMilliseconds = 20;
    return timing;
}

class LibraryCheckTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LibraryPaths paths{dir.filePath("library")};
};

} // namespace

// A damaged page of the search index, or an item's cell whose overflow page number or cell pointer is
// wrong, used never to be noticed: no repair at launch, through searches or in later launches, while
// SQLite's integrity check kept failing. The library check, run when the library is idle, finds each
// and starts the repair as damage met while running does.
TEST_F(LibraryCheckTest, DamageNothingElseReadsIsFoundAndRepaired)
{
    using DamagedLibrary::Cell;
    const struct {
        const char* name;
        std::function<int(const LibraryPaths&)> damage; // answers the items left readable
    } cases[] = {
        {"a page of the search index", [](const LibraryPaths& p) { return DamagedLibrary::make(p, 300, DamagedLibrary::Page::fullTextWords).items; }},
        {"an item's overflow page number", [](const LibraryPaths& p) { DamagedLibrary::makeWithDamagedCell(p, 36, Cell::overflowPage); return -1; }},
        {"an item's cell pointer", [](const LibraryPaths& p) { DamagedLibrary::makeWithDamagedCell(p, 36, Cell::pointerOffPage); return -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(paths.root).removeRecursively();
        const int kept = c.damage(paths);
        std::optional<LibraryRecovery::Outcome> told;
        const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, told);
        ASSERT_FALSE(told.has_value());
        ASSERT_FALSE(store->isOnInterimLibrary()) << "the opening met the damage";
        store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { told = outcome; });
        store->checkWhenIdle(quick());
        ASSERT_TRUE(waitUntil([&] { return told.has_value(); }, 60000)) << "the damage was never found";
        EXPECT_EQ(told->failure, std::nullopt);
        EXPECT_TRUE(QFileInfo(told->damagedFile).fileName().startsWith("fenwix-damaged-")) << told->damagedFile.toStdString();
        if (kept >= 0)
            EXPECT_EQ(told->kept, kept); // the search index is made again from the items
        EXPECT_EQ(store->integrityProblem(), std::nullopt);
    }
}

// A sound library is checked and left as it is; the time of the check is kept in it, and the next check
// waits a day from then, and for the library to be idle.
TEST_F(LibraryCheckTest, ASoundLibraryIsCheckedAboutDailyWhenIdleAndNeverRepaired)
{
    DamagedLibrary::fill(paths, 36);
    std::optional<LibraryRecovery::Outcome> told;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, told);
    std::atomic<double> clock{2'000'000'000};
    store->setClock([&] { return clock.load(); });
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { told = outcome; });
    ClipStore::CheckTiming timing = quick();
    timing.idleSeconds = 60;
    store->checkWhenIdle(timing);
    // Not idle for a minute yet by the store's clock.
    QTest::qWait(200);
    EXPECT_EQ(store->lastCheckTime(), std::nullopt);
    clock = clock + 61;
    ASSERT_TRUE(waitUntil([&] { return store->lastCheckTime().has_value(); }, 60000));
    EXPECT_EQ(store->lastCheckTime(), clock.load());
    EXPECT_FALSE(told.has_value());
    EXPECT_FALSE(store->isRecovering());
    EXPECT_EQ(QDir(paths.root).entryList({"fenwix-damaged-*"}), QStringList());

    const double first = clock;
    clock = first + 23 * 3600; // idle, but checked less than a day ago
    QTest::qWait(200);
    EXPECT_EQ(store->lastCheckTime(), first);
    clock = first + 25 * 3600;
    EXPECT_TRUE(waitUntil([&] { return store->lastCheckTime() == first + 25 * 3600; }, 60000));
    EXPECT_FALSE(told.has_value());
}
