#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <csignal>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Store/RecoveryJournal.h"
#include "Support/ClipStoreInternals.h"
#include "Support/DamagedLibrary.h"
#include "Support/FaultyDisk.h"
#include "Support/MainThreadStallMeter.h"
#include "Support/QtPrinters.h"
#include "Support/RepairHold.h"
#include "Support/LogCapture.h"
#include "Support/DeathTestChild.h"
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

using DamagedLibrary::copy;

struct Opened {
    std::shared_ptr<ClipStore> store;
    std::optional<LibraryRecovery::Outcome> outcome; // of a repair, to tell
    bool repairedBeside = false; // by a repair beside the opening, not by the opening itself
};

// Opens the library as the launch does; when the opening found it damaged and went on with an interim
// library, turns the loop until the repair beside it has told its outcome.
Opened openAndRepair(const LibraryPaths& paths, const LibraryRecovery::Progress& progress = {})
{
    Opened opened;
    opened.store = LibraryRecovery::open(paths, opened.outcome, progress);
    if (!opened.store->isOnInterimLibrary())
        return opened;
    opened.repairedBeside = true;
    const auto heard = std::make_shared<std::optional<LibraryRecovery::Outcome>>();
    opened.store->recoverFromDamage([heard](const LibraryRecovery::Outcome& outcome) { *heard = outcome; });
    EXPECT_TRUE(waitUntil([&] { return heard->has_value(); }, 60000));
    opened.outcome = *heard;
    return opened;
}

// The repair as the launch begins it, killed as a crash or a logout would end it, once it reaches
// `step` with at least `after` items copied; `copied` is copied into the library first, when given.
// For a death test's child: it never returns.
[[noreturn]] void repairUntilKilled(const LibraryPaths& paths, LibraryRecovery::Step step, qint64 after, const QString& copied = {})
{
    std::optional<LibraryRecovery::Outcome> toTell;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell, [&](LibraryRecovery::Step at, qint64 items) {
        if (at == step && items >= after)
            ::raise(SIGKILL);
    });
    if (!copied.isEmpty())
        copy(*store, copied);
    store->recoverFromDamage([](const LibraryRecovery::Outcome&) {});
    waitUntil([] { return false; }, 60000);
    std::_Exit(0);
}

// A damaged library whose repair was begun twice and cut short each time, as crashes of its thread
// end it (the whole process, midway): it is given up. `child`: this is the death tests' child, which
// has nothing more to do (the library is the parent's, under the environment variable `shared`).
DamagedLibrary::Made repairCutShortTwice(LibraryPaths& paths, const char* shared, bool& child)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    child = shareLibraryWithDeathTestChild(paths, shared);
    DamagedLibrary::Made made;
    if (!child)
        made = DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
    for (int crash = 0; crash < RecoveryJournal::kMostAttempts; ++crash)
        EXPECT_EXIT(repairUntilKilled(paths, LibraryRecovery::Step::copying, 500), ::testing::KilledBySignal(SIGKILL), "");
    if (!child)
        qunsetenv(shared);
    return made;
}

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
        // Damage the opening meets leaves it on an interim library, repaired beside it from then on.
        const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, recovered);
        EXPECT_FALSE(recovered.has_value());
        EXPECT_EQ(store->isOnInterimLibrary(), c.found == Found::opening);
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
        EXPECT_FALSE(store->isOnInterimLibrary());
        EXPECT_FALSE(QFileInfo::exists(LibraryRecovery::interimFile(paths)));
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

namespace {

// Items "item 0" … of the fixture, by id, as the library holds them.
QSet<QString> idsIn(ClipStore& store)
{
    QSet<QString> ids;
    ClipStore::Filter all;
    all.limit = 1'000'000;
    for (const ClipItem& item : store.items(all))
        ids.insert(item.id);
    return ids;
}

} // namespace

// A kill, crash or logout during the repair used to leave an empty library for good: the damaged file
// was moved aside first, and the next start opened the new, half-filled one without a word. Whatever
// step the repair is cut short at, the next start finishes it and says so once, the damaged file stays
// as it was, and what was copied while it ran is in the library.
TEST_F(LibraryRecoveryTest, ARepairCutShortAnywhereIsFinishedAtTheNextStart)
{
    using Step = LibraryRecovery::Step;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Once the new library is recorded complete, the next opening only finishes the swap.
    const struct { const char* name; Step step; qint64 after; bool begunAgain; } cases[] = {
        {"just begun", Step::started, 0, true},
        {"copying", Step::copying, 500, true},
        {"built", Step::built, 0, false},
        {"the damaged file moved aside", Step::movedAside, 0, false},
    };
    // The child runs this body afresh, with a temporary folder of its own: it is handed the parent's, and
    // only the death test's statement runs there.
    constexpr const char* kShared = "TAVRIX_TEST_CUT_SHORT_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedLibrary::Made made;
        if (!child) {
            QDir(paths.root).removeRecursively();
            made = DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
        }
        EXPECT_EXIT(
            repairUntilKilled(paths, c.step, c.after, "copied while the library was repaired"),
            ::testing::KilledBySignal(SIGKILL), "");
        if (child)
            continue;
        Opened opened = openAndRepair(paths);
        ASSERT_TRUE(opened.outcome.has_value());
        EXPECT_EQ(opened.repairedBeside, c.begunAgain);
        const LibraryRecovery::Outcome& toTell = *opened.outcome;
        EXPECT_EQ(toTell.failure, std::nullopt);
        EXPECT_EQ(toTell.kept, 1201);
        EXPECT_EQ(opened.store->count(), 1201);
        ClipStore::Filter all;
        all.limit = 2000;
        const std::vector<ClipItem> items = opened.store->items(all);
        EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const ClipItem& item) { return item.text == "copied while the library was repaired"; }), 1);
        EXPECT_EQ(contents(toTell.damagedFile), made.damaged);
        EXPECT_FALSE(QFileInfo::exists(LibraryRecovery::buildFolder(paths)));
        EXPECT_FALSE(QFileInfo::exists(LibraryRecovery::interimFile(paths)));
        opened.store.reset();
        LibraryRecovery::told(paths);
        std::optional<LibraryRecovery::Outcome> again;
        LibraryRecovery::open(paths, again);
        EXPECT_EQ(again, std::nullopt); // told once
    }
    qunsetenv(kShared);
}

// A clearing of the history made while a repair ran was kept only in memory: a kill before the repair
// was done brought every item back from the damaged file at the next start, and nothing was said. It
// is recorded with the repair, and applied to what the repair builds whenever it ends.
TEST_F(LibraryRecoveryTest, AClearingMadeDuringARepairStaysClearedAfterAKill)
{
    using Step = LibraryRecovery::Step;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kShared = "TAVRIX_TEST_CLEARED_DURING_REPAIR_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    if (!child)
        DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
    EXPECT_EXIT(
        {
            std::optional<LibraryRecovery::Outcome> toTell;
            std::shared_ptr<ClipStore> store;
            store = LibraryRecovery::open(paths, toTell, [&](Step step, qint64 items) {
                if (step != Step::copying || items < 500)
                    return;
                // Settings > History > Clear History while the repair copies, then the kill.
                store->deleteHistory(false);
                copy(*store, "copied after the clearing");
                ::raise(SIGKILL);
            });
            copy(*store, "copied before the clearing");
            store->recoverFromDamage([](const LibraryRecovery::Outcome&) {});
            waitUntil([] { return false; }, 60000);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    if (child)
        return;
    qunsetenv(kShared);
    const Opened opened = openAndRepair(paths);
    ASSERT_TRUE(opened.outcome.has_value());
    EXPECT_EQ(opened.outcome->failure, std::nullopt);
    ClipStore::Filter all;
    all.limit = 2000;
    const std::vector<ClipItem> items = opened.store->items(all);
    EXPECT_EQ(items.size(), 1u) << "items back after the kill";
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const ClipItem& item) { return item.text == "copied after the clearing"; }));
}

// A deletion or a clearing made during a repair, then a kill once the new library was complete: the
// next opening finished the swap and kept the damaged file, which still holds what was deleted.
TEST_F(LibraryRecoveryTest, ASwapFinishedAtTheNextStartRemovesTheDamagedFileWhenTheUserDeleted)
{
    using Step = LibraryRecovery::Step;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct Case {
        const char* name;
        std::function<void(ClipStore&, const ClipItem& copied)> remove;
    } cases[] = {
        {"a clearing", [](ClipStore& s, const ClipItem&) { s.deleteHistory(false); }},
        {"a deletion", [](ClipStore& s, const ClipItem& copied) { s.deleteItems({copied.id}); }},
    };
    constexpr const char* kShared = "TAVRIX_TEST_DELETED_BEFORE_THE_SWAP_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!child) {
            QDir(paths.root).removeRecursively();
            DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
        }
        EXPECT_EXIT(
            {
                std::optional<LibraryRecovery::Outcome> toTell;
                std::shared_ptr<ClipStore> store;
                ClipItem copied;
                bool removed = false;
                store = LibraryRecovery::open(paths, toTell, [&](Step step, qint64 items) {
                    if (step == Step::copying && items >= 500 && !removed) {
                        removed = true;
                        c.remove(*store, copied);
                    }
                    if (step == Step::movedAside) // the new library not yet in its place
                        ::raise(SIGKILL);
                });
                copied = copy(*store, "copied before the deletion");
                store->recoverFromDamage([](const LibraryRecovery::Outcome&) {});
                waitUntil([] { return false; }, 60000);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        if (child)
            continue;
        ASSERT_EQ(LibraryRecovery::damagedCopies(paths).size(), 1u) << "the kill came before the damaged file was set aside";
        const Opened opened = openAndRepair(paths);
        ASSERT_TRUE(opened.outcome.has_value());
        EXPECT_EQ(opened.outcome->failure, std::nullopt);
        EXPECT_FALSE(opened.repairedBeside);
        EXPECT_TRUE(opened.outcome->damagedRemoved);
        EXPECT_TRUE(LibraryRecovery::damagedCopies(paths).empty());
    }
    qunsetenv(kShared);
}

// A damaged file whose salvage crashed the repair used to crash Tavrix at every launch: the journal
// stayed "building" and each start began the repair again. After two tries that never ended, the
// opening tells the user once, keeps the damaged file as it is and goes on without repairing it.
TEST_F(LibraryRecoveryTest, ARepairCutShortTwiceIsNotBegunAgainAtEveryLaunch)
{
    using Step = LibraryRecovery::Step;
    bool child = false;
    const DamagedLibrary::Made made = repairCutShortTwice(paths, "TAVRIX_TEST_CRASHING_REPAIR_LIBRARY", child);
    if (child)
        return;
    std::vector<Step> steps;
    std::optional<LibraryRecovery::Outcome> toTell;
    std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell, [&](Step step, qint64) { steps.push_back(step); });
    ASSERT_TRUE(toTell.has_value());
    ASSERT_TRUE(toTell->failure.has_value());
    EXPECT_TRUE(toTell->givenUp);
    EXPECT_EQ(toTell->damagedFile, paths.databaseFile());
    std::optional<LibraryRecovery::Outcome> done;
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    EXPECT_FALSE(store->isRecovering());
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(store->isOnInterimLibrary()); // what is copied meanwhile is kept there
    const QString meanwhile = copy(*store, "copied while the library stays damaged").id;
    EXPECT_TRUE(store->item(meanwhile).has_value());
    EXPECT_EQ(contents(paths.databaseFile()), made.damaged);
    EXPECT_EQ(QDir(paths.root).entryList({"fenwix-damaged-*"}), QStringList());
    EXPECT_FALSE(done.has_value());
    store.reset();

    LibraryRecovery::told(paths);
    std::optional<LibraryRecovery::Outcome> again;
    LibraryRecovery::open(paths, again);
    EXPECT_EQ(again, std::nullopt); // told once
}

// A repair given up after two tries cut short by kills began again only once the user had moved
// recovery.json away by hand. Asked for, it begins again at once, with its tries counted afresh, and
// keeps what was copied while the library stayed damaged.
TEST_F(LibraryRecoveryTest, ARepairGivenUpBeginsAgainWhenTheUserAsks)
{
    bool child = false;
    const DamagedLibrary::Made made = repairCutShortTwice(paths, "TAVRIX_TEST_GIVEN_UP_REPAIR_LIBRARY", child);
    if (child)
        return;
    std::optional<LibraryRecovery::Outcome> toTell;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell);
    ASSERT_TRUE(toTell.has_value());
    ASSERT_TRUE(toTell->givenUp);
    EXPECT_TRUE(toTell->failure->contains("begun 2 times and cut short each time")) << toTell->failure->toStdString();
    std::optional<LibraryRecovery::Outcome> done;
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    ASSERT_FALSE(store->isRecovering());
    const QString meanwhile = copy(*store, "copied while the library stays damaged").id;

    store->repairAgain();
    EXPECT_TRUE(store->isRecovering());
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 60000));
    EXPECT_EQ(done->failure, std::nullopt);
    EXPECT_EQ(done->kept, 1200 - made.lost + 1);
    EXPECT_TRUE(store->item(meanwhile).has_value());
    EXPECT_EQ(contents(done->damagedFile), made.damaged);
    EXPECT_FALSE(store->isOnInterimLibrary());
}

// Quitting during a repair of large items used to wait seconds for the store to close: the repair
// looked whether to stop only between batches of 500 items, each salvaged and inserted whole, and a
// library of a few hundred large items is one batch. It now looks at every page it reads.
TEST_F(LibraryRecoveryTest, QuittingDuringARepairOfLargeItemsEndsItBeforeItHasReadTheFile)
{
    using Step = LibraryRecovery::Step;
    constexpr int kItems = 240;
    {
        ClipStore store(paths);
        std::vector<ClipItem> items;
        for (int n = 0; n < kItems; ++n) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.createdAt = item.updatedAt = store.now() - kItems + n;
            item.text = QStringLiteral("large %1 ").arg(n) + QString(256 * 1024, QChar(u'a' + n % 26));
            items.push_back(std::move(item));
        }
        store.insertAll(items);
    }
    const DamagedLibrary::Made made = DamagedLibrary::damage(paths, DamagedLibrary::Page::root);
    std::atomic<bool> built{false}, closing{false};
    std::atomic<qint64> copied{0};
    std::optional<LibraryRecovery::Outcome> toTell;
    std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell, [&](Step step, qint64 items) {
        built = built || step == Step::built;
        if (step != Step::copying)
            return;
        // The first items copied: the store is asked to close while the repair goes on from there.
        const bool first = copied.exchange(items) == 0;
        while (first && !closing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(store->isOnInterimLibrary());
    store->recoverFromDamage([](const LibraryRecovery::Outcome&) {});
    ASSERT_TRUE(waitUntil([&] { return copied > 0; }, 60000));

    QElapsedTimer clock;
    clock.start();
    closing = true;
    store.reset(); // as quitting closes it
    const qint64 closedAfter = clock.elapsed();
    std::printf("the store closed %lld ms after it was asked to\n", static_cast<long long>(closedAfter));
    EXPECT_LT(closedAfter, 2000); // the bound quitting promises; the stop itself takes moments
    EXPECT_LT(copied.load(), kItems - made.lost); // stopped before the salvage had handed over every item
    EXPECT_FALSE(built.load());
    // Begun again at the next start, as a repair a quit cut short is; it is no failed try.
    const std::optional<RecoveryJournal> journal = RecoveryJournal::read(paths);
    ASSERT_TRUE(journal.has_value());
    EXPECT_EQ(journal->attempts, 0);
    EXPECT_EQ(contents(paths.databaseFile()), made.damaged);
    const Opened again = openAndRepair(paths);
    ASSERT_TRUE(again.outcome.has_value());
    EXPECT_EQ(again.outcome->failure, std::nullopt);
    EXPECT_EQ(again.outcome->kept, kItems - made.lost);
}

// A disk that filled during the repair used to leave an empty library; found at opening, the alert
// said only "database or disk is full". Now the damaged file stays the library, the user is told why
// and where it is, what is copied meanwhile is kept, and the repair is made once there is room.
TEST_F(LibraryRecoveryTest, ADiskThatFillsDuringTheRepairLeavesTheDamagedLibraryInPlace)
{
    const DamagedLibrary::Made made = DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
    QString meanwhile;
    {
        FaultyDisk disk;
        disk.fillAfter(LibraryRecovery::buildFolder(paths), 200 * 1024);
        const Opened opened = openAndRepair(paths);
        ASSERT_TRUE(opened.outcome.has_value());
        ASSERT_TRUE(opened.outcome->failure.has_value());
        EXPECT_TRUE(opened.outcome->failure->contains("database or disk is full")) << opened.outcome->failure->toStdString();
        EXPECT_EQ(opened.outcome->damagedFile, paths.databaseFile());
        EXPECT_TRUE(opened.outcome->interim);
        EXPECT_FALSE(opened.store->isRecovering());
        meanwhile = copy(*opened.store, "copied after the repair failed").id;
        EXPECT_EQ(contents(paths.databaseFile()), made.damaged);
        EXPECT_FALSE(QFileInfo::exists(LibraryRecovery::buildFolder(paths)));
        EXPECT_EQ(QDir(paths.root).entryList({"fenwix-damaged-*"}), QStringList());
    }
    const Opened opened = openAndRepair(paths);
    ASSERT_TRUE(opened.outcome.has_value());
    EXPECT_EQ(opened.outcome->failure, std::nullopt);
    EXPECT_EQ(opened.store->count(), 1201);
    EXPECT_TRUE(opened.store->item(meanwhile).has_value());
    EXPECT_EQ(contents(opened.outcome->damagedFile), made.damaged);
}

// Found while the library is open, a full disk used to leave the application on an empty library with
// nothing said. Now the user is told, and the library is the damaged one, still read as far as it can be.
TEST_F(LibraryRecoveryTest, ARepairInSessionThatFillsTheDiskIsToldAndKeepsTheLibrary)
{
    const DamagedLibrary::Made made = DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::leaf);
    FaultyDisk disk;
    disk.fillAfter(LibraryRecovery::buildFolder(paths), 200 * 1024);
    std::optional<LibraryRecovery::Outcome> toTell;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell);
    ASSERT_FALSE(toTell.has_value());
    std::optional<LibraryRecovery::Outcome> done;
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    store->readEveryRowAside();
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 20000));
    ASSERT_TRUE(done->failure.has_value());
    EXPECT_TRUE(done->failure->contains("database or disk is full")) << done->failure->toStdString();
    EXPECT_EQ(done->damagedFile, paths.databaseFile());
    EXPECT_FALSE(store->isRecovering());
    EXPECT_FALSE(QFileInfo::exists(LibraryRecovery::buildFolder(paths)));
    EXPECT_EQ(contents(paths.databaseFile()), made.damaged);
    EXPECT_EQ(store->search(DamagedLibrary::text(1199).section(' ', 0, 1)).size(), 1u); // still read
}

// Damage to the file's first 100 bytes used to lock the user out: "file is not a database" at every
// start, the file untouched, no repair tried, though every other page is intact.
TEST_F(LibraryRecoveryTest, ADamagedHeaderIsRepairedLikeAnyOtherDamage)
{
    const DamagedLibrary::Made made = DamagedLibrary::make(paths, 36, DamagedLibrary::Page::header);
    const auto [store, toTell, beside] = openAndRepair(paths);
    ASSERT_TRUE(toTell.has_value());
    EXPECT_TRUE(beside);
    EXPECT_EQ(toTell->failure, std::nullopt);
    EXPECT_EQ(toTell->kept, 36);
    EXPECT_EQ(store->count(), 36);
    EXPECT_EQ(contents(toTell->damagedFile), made.damaged);
}

namespace {

int secureDeleteOff(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_exec(db, "PRAGMA secure_delete=OFF;", nullptr, nullptr, nullptr);
}

} // namespace

// Deleted items used to come back from a repair where SQLite is built as it comes (deleted rows left on
// the free pages): the salvage read every page, free ones too. A clipboard history holds passwords
// copied by mistake.
TEST_F(LibraryRecoveryTest, DeletedItemsNeverComeBackFromARepair)
{
    // Every connection starts as SQLite's own default has it, whatever this machine's build says.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&secureDeleteOff));
    DamagedLibrary::fill(paths, 150);
    QStringList deleted;
    {
        ClipStore store(paths);
        ClipStore::Filter oldest;
        oldest.limit = 1000;
        for (const ClipItem& item : store.items(oldest))
            if (item.text->section(' ', 1, 1).toInt() < 100)
                deleted << item.id;
        ASSERT_EQ(store.deleteItems(deleted), 100);
    }
    DamagedLibrary::damage(paths, DamagedLibrary::Page::root);
    const auto [store, toTell, beside] = openAndRepair(paths);
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&secureDeleteOff));
    ASSERT_TRUE(toTell.has_value());
    EXPECT_TRUE(beside);
    const QSet<QString> kept = idsIn(*store);
    EXPECT_EQ(kept.size(), 50);
    int back = 0;
    for (const QString& id : deleted)
        back += kept.contains(id);
    EXPECT_EQ(back, 0) << back << " of 100 deleted items came back";
    // Nor are they anywhere in the damaged file's bytes.
    EXPECT_FALSE(contents(toTell->damagedFile).contains(DamagedLibrary::text(10).toUtf8()));
}

// The repair of a library found damaged while open used to run on the main thread, under the store's
// lock: 21 to 29 s of a frozen application at 100,000 items. It runs beside it now; copies made
// meanwhile land in the new library. Held in the middle of its copying, the repair lets the main
// thread copy and read: neither waits for it.
TEST_F(LibraryRecoveryTest, ARepairInSessionKeepsTheMainThreadAnsweringAndWhatIsCopiedMeanwhile)
{
    const DamagedLibrary::Made made = DamagedLibrary::make(paths, 6000, DamagedLibrary::Page::leaf);
    RepairHold hold;
    std::optional<LibraryRecovery::Outcome> toTell;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell, hold.progress());
    std::optional<LibraryRecovery::Outcome> done;
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    MainThreadStallMeter meter;
    store->readEveryRowAside();
    ASSERT_TRUE(hold.awaitHeld());
    EXPECT_FALSE(hold.heldOnMainThread());
    ClipItem meanwhile;
    meanwhile.id = ClipItem::makeID();
    meanwhile.text = "copied during the repair";
    meanwhile.createdAt = meanwhile.updatedAt = store->now();
    store->insert(meanwhile);
    EXPECT_TRUE(store->item(meanwhile.id).has_value()); // read at once, not after the repair
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 60000));
    const qint64 repair = hold.repairMilliseconds();
    EXPECT_TRUE(hold.releasedInTime());
    // The main thread only starts the repair, copies and hears the outcome: a repair on the main thread
    // would stall it for all its length.
    EXPECT_LT(meter.longestMilliseconds(), repair) << "the repair took " << repair << " ms";
    EXPECT_EQ(done->failure, std::nullopt);
    EXPECT_EQ(done->kept, 6000 - made.lost + 1);
    EXPECT_EQ(store->count(), done->kept);
    EXPECT_TRUE(store->item(meanwhile.id).has_value());
    EXPECT_EQ(contents(done->damagedFile), made.damaged);
}

// A repair in session used to undo what changed meanwhile in items already there: the swap carried the
// copies made since the repair began, not a pin or an unpin, a paste's "last used" or an enrichment's
// result; a copy stamped before the repair began and written after the salvage had read the file was
// in neither. And the collections, their members and the site-icon records were not salvaged at all.
TEST_F(LibraryRecoveryTest, WhatChangesDuringARepairAndWhatLiesBesideTheItemsSurviveIt)
{
    using Step = LibraryRecovery::Step;
    DamagedLibrary::fill(paths, 1200);
    QHash<int, QString> ids; // by the fixture's number
    QString work;
    {
        ClipStore store(paths);
        ClipStore::Filter all;
        all.limit = 2000;
        for (const ClipItem& item : store.items(all))
            ids.insert(item.text->section(' ', 1, 1).toInt(), item.id);
        store.setSaved(true, {ids[1198]});
        work = store.createCollection("Work")->id;
        store.add({ids[1190], ids[1191]}, work);
        store.recordFavicon("example.com", QStringLiteral("Thumbnails/ab/example.png"));
    }
    const DamagedLibrary::Made made = DamagedLibrary::damage(paths, DamagedLibrary::Page::leaf);
    ASSERT_GT(made.lost, 0);

    std::optional<LibraryRecovery::Outcome> toTell;
    std::shared_ptr<ClipStore> store;
    ClipItem stampedBefore;
    bool changed = false;
    store = LibraryRecovery::open(paths, toTell, [&](Step step, qint64 items) {
        if (step != Step::copying || items < 500 || std::exchange(changed, true))
            return;
        // On the repair's thread, while it copies: the salvage has read what the file holds.
        store->setSaved(true, {ids[1199]});
        store->setSaved(false, {ids[1198]});
        store->touch(ids[1197]);
        store->updateMerging(ids[1196], [](const ClipItem& stored) {
            ClipItem enriched = stored;
            enriched.title = "Enriched meanwhile";
            return std::optional<ClipItem>(enriched);
        });
        stampedBefore.id = ClipItem::makeID();
        stampedBefore.text = "stamped before the repair began";
        stampedBefore.createdAt = stampedBefore.updatedAt = store->now() - 60;
        store->insert(stampedBefore);
        const QString meanwhile = store->createCollection("Meanwhile")->id;
        store->add({ids[1199]}, meanwhile);
    });
    ASSERT_FALSE(toTell.has_value());
    std::optional<LibraryRecovery::Outcome> done;
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    store->readEveryRowAside();
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 60000));
    ASSERT_EQ(done->failure, std::nullopt);
    ASSERT_TRUE(changed);

    EXPECT_TRUE(store->item(ids[1199])->isSaved);
    EXPECT_FALSE(store->item(ids[1198])->isSaved);
    EXPECT_TRUE(store->item(ids[1197])->lastAccessedAt.has_value());
    EXPECT_EQ(store->item(ids[1196])->title, "Enriched meanwhile");
    EXPECT_TRUE(store->item(stampedBefore.id).has_value());
    EXPECT_EQ(done->kept, 1200 - made.lost + 1);
    std::map<QString, qint64> members;
    for (const ClipStore::Collection& collection : store->collections())
        members[collection.name] = collection.itemCount;
    EXPECT_EQ(members, (std::map<QString, qint64>{{"Meanwhile", 1}, {"Work", 2}}));
    EXPECT_EQ(store->collectionIDs(ids[1190]), QSet<QString>{work});
    EXPECT_EQ(store->favicons(), (std::map<QString, QString>{{"example.com", "Thumbnails/ab/example.png"}}));
    EXPECT_EQ(store->integrityProblem(), std::nullopt);
}

// Found at opening, the library is repaired from the damaged file alone: its collections, their
// members and its site-icon records are read from it as its items are.
TEST_F(LibraryRecoveryTest, CollectionsAndSiteIconsAreSalvagedLikeItems)
{
    DamagedLibrary::fill(paths, 300);
    QStringList members;
    {
        ClipStore store(paths);
        ClipStore::Filter newest;
        newest.limit = 3;
        for (const ClipItem& item : store.items(newest))
            members << item.id;
        store.add(members, store.createCollection("Work")->id);
        store.createCollection("Empty");
        store.recordFavicon("example.com", QStringLiteral("Thumbnails/ab/example.png"));
    }
    DamagedLibrary::damage(paths, DamagedLibrary::Page::root);
    const Opened opened = openAndRepair(paths);
    ASSERT_TRUE(opened.repairedBeside);
    ASSERT_EQ(opened.outcome->failure, std::nullopt);
    std::map<QString, qint64> counts;
    for (const ClipStore::Collection& collection : opened.store->collections())
        counts[collection.name] = collection.itemCount;
    EXPECT_EQ(counts, (std::map<QString, qint64>{{"Empty", 0}, {"Work", 3}}));
    EXPECT_EQ(opened.store->favicons(), (std::map<QString, QString>{{"example.com", "Thumbnails/ab/example.png"}}));
}

// The damaged file a repair set aside kept what the user deleted after it, for good and named nowhere.
// A deletion or a clearing removes it, and its log with it.
TEST_F(LibraryRecoveryTest, ADeletionAfterARepairRemovesTheDamagedFileSetAside)
{
    DamagedLibrary::make(paths, 300, DamagedLibrary::Page::root);
    const Opened opened = openAndRepair(paths);
    ASSERT_EQ(opened.outcome->failure, std::nullopt);
    const std::vector<LibraryRecovery::DamagedCopy> copies = LibraryRecovery::damagedCopies(paths);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.front().file, opened.outcome->damagedFile);
    const QString aside = opened.outcome->damagedFile;
    EXPECT_EQ(copies.front().bytes, QFileInfo(aside).size() + QFileInfo(aside + "-wal").size() + QFileInfo(aside + "-shm").size());
    const QByteArray secret = DamagedLibrary::text(10).toUtf8();
    ASSERT_TRUE(contents(opened.outcome->damagedFile).contains(secret));

    ClipStore::Filter all;
    all.limit = 1000;
    QString id;
    for (const ClipItem& item : opened.store->items(all))
        if (item.text == DamagedLibrary::text(10))
            id = item.id;
    ASSERT_EQ(opened.store->deleteItems({id}), 1);
    EXPECT_EQ(LibraryRecovery::damagedCopies(paths), std::vector<LibraryRecovery::DamagedCopy>{});
    for (const QString& name : QDir(paths.root).entryList(QDir::Files))
        EXPECT_FALSE(name.startsWith("fenwix-damaged-")) << name.toStdString();
}

// A library file replaced by another while Tavrix ran (a backup put back by hand, a sync tool) used to
// be merged with it at exit: the log of the file Tavrix had open was replayed into the other one, which
// the next start then found damaged; and what was copied after the replacement went into the file it
// replaced, gone at exit. The store now goes on with the new file from the next write, as it is, and
// says so once.
TEST_F(LibraryRecoveryTest, ALibraryFileReplacedWhileOpenIsNeverMergedWithIt)
{
    DamagedLibrary::fill(paths, 10);
    const LibraryPaths other{dir.filePath("other")};
    DamagedLibrary::fill(other, 3);
    {
        std::optional<LibraryRecovery::Outcome> toTell;
        const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell);
        QStringList told;
        store->tellWhenReplaced([&](const QString& file) { told << file; });
        int bulks = 0;
        store->observe([&](const ClipStore::Change& change) { bulks += std::holds_alternative<ClipStore::Change::Bulk>(change.value); });
        copy(*store, "before the file was replaced");
        ASSERT_EQ(std::rename(QFile::encodeName(other.databaseFile()).constData(), QFile::encodeName(paths.databaseFile()).constData()), 0);
        EXPECT_EQ(store->count(), 11); // reads alone go on with the file it has open
        copy(*store, "after the file was replaced");
        EXPECT_EQ(store->count(), 4);
        EXPECT_EQ(store->search("after the file was replaced").size(), 1u);
        copy(*store, "and later");
        EXPECT_TRUE(waitUntil([&] { return !told.isEmpty() && bulks > 0; }, 5000));
        EXPECT_EQ(told, QStringList{paths.databaseFile()});
        EXPECT_EQ(bulks, 1);
    }
    std::optional<LibraryRecovery::Outcome> toTell;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell);
    EXPECT_EQ(toTell, std::nullopt);
    EXPECT_EQ(store->count(), 5);
    EXPECT_EQ(store->integrityProblem(), std::nullopt);
    EXPECT_EQ(QDir(paths.root).entryList({"fenwix-damaged-*"}), QStringList());
}
