#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Store/RecoveryJournal.h"
#include "Support/DamagedLibrary.h"
#include "Support/MainThreadStallMeter.h"
#include "Support/RepairHold.h"
#include "Support/Xclip.h" // waitUntil

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Damage found opening the library used to be repaired before the opening returned: at 100,000 items
// about 70 s in which no window, tray or shortcut answered, and a user who killed the frozen program
// started the repair over. The opening now answers at once, the repair runs beside it, and what is
// copied meanwhile lands in the repaired library. Held in the middle of its copying, the repair lets
// the main thread copy and read: neither waits for it.
TEST(LibraryRepairAtOpening, KeepsTheMainThreadAnsweringAndWhatIsCopiedMeanwhile)
{
    QTemporaryDir dir;
    const LibraryPaths paths{dir.filePath("library")};
    const DamagedLibrary::Made made = DamagedLibrary::make(paths, 6000, DamagedLibrary::Page::root);
    MainThreadStallMeter meter;
    RepairHold hold;
    std::optional<LibraryRecovery::Outcome> done;
    std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, done, hold.progress());
    EXPECT_EQ(hold.repairMilliseconds(), 0) << "the repair began inside the opening";
    if (!done)
        store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    ASSERT_TRUE(store->isRecovering()) << "the library was repaired before the opening returned";
    ASSERT_TRUE(hold.awaitHeld());
    EXPECT_FALSE(hold.heldOnMainThread());

    ClipItem meanwhile;
    meanwhile.id = ClipItem::makeID();
    meanwhile.text = "copied during the repair";
    meanwhile.createdAt = meanwhile.updatedAt = store->now();
    store->insert(meanwhile);
    EXPECT_EQ(store->item(meanwhile.id).value_or(ClipItem{}).text, meanwhile.text); // read at once, not after the repair
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 60000));
    const qint64 repair = hold.repairMilliseconds();
    EXPECT_TRUE(hold.releasedInTime());
    // A repair on the main thread, in the opening or after, would stall it for all its length.
    EXPECT_LT(meter.longestMilliseconds(), repair) << "the repair took " << repair << " ms";
    EXPECT_FALSE(store->isRecovering());

    EXPECT_EQ(done->failure, std::nullopt);
    EXPECT_EQ(done->kept, 6000 - made.lost + 1);
    EXPECT_EQ(store->count(), done->kept);
    EXPECT_TRUE(store->item(meanwhile.id).has_value());
    EXPECT_EQ(store->search(DamagedLibrary::text(5999).section(' ', 0, 1)).size(), 1u);
    EXPECT_EQ(contents(done->damagedFile), made.damaged);
    EXPECT_EQ(QDir(paths.root).entryList({"fenwix-interim*"}), QStringList());
    LibraryRecovery::told(paths);
    store.reset();

    // The next start opens the repaired library, with nothing to say.
    std::optional<LibraryRecovery::Outcome> again;
    const std::shared_ptr<ClipStore> next = LibraryRecovery::open(paths, again);
    EXPECT_EQ(again, std::nullopt);
    EXPECT_EQ(next->count(), done->kept);
}

using DamagedLibrary::copy;

// What the user deletes while a repair runs (a password copied by mistake, the whole history) used to
// come back with the repaired library: the repair had already copied it, or copied it after from the
// damaged file. It stays deleted, found at opening or while the library is open.
TEST(LibraryRepairAtOpening, WhatIsDeletedDuringTheRepairStaysDeleted)
{
    {
        SCOPED_TRACE("the history cleared during a repair at opening");
        QTemporaryDir dir;
        const LibraryPaths paths{dir.filePath("library")};
        DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
        // The repair waits after its first batch until the history is cleared.
        std::promise<void> cleared;
        const std::shared_future<void> clearing = cleared.get_future().share();
        std::optional<LibraryRecovery::Outcome> done;
        const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, done, [clearing](LibraryRecovery::Step step, qint64 items) {
            if (step == LibraryRecovery::Step::copying && items >= 500)
                clearing.wait();
        });
        store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
        const bool halfway = waitUntil([&] { return store->recoveredSoFar() >= 500; }, 30000);
        const ClipItem before = copy(*store, "copied before the clearing");
        store->deleteHistory(false);
        const ClipItem after = copy(*store, "copied after the clearing");
        cleared.set_value();
        ASSERT_TRUE(halfway);
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 30000));
        EXPECT_EQ(done->failure, std::nullopt);
        EXPECT_EQ(done->kept, 1);
        EXPECT_EQ(store->count(), 1);
        EXPECT_TRUE(store->item(after.id).has_value());
        EXPECT_FALSE(store->item(before.id).has_value());
        // Nor is anything cleared still in the damaged file set aside, or its log.
        EXPECT_TRUE(done->damagedRemoved);
        EXPECT_EQ(LibraryRecovery::damagedCopies(paths), std::vector<LibraryRecovery::DamagedCopy>{});
    }
    {
        SCOPED_TRACE("an item deleted during a repair found while the library is open");
        QTemporaryDir dir;
        const LibraryPaths paths{dir.filePath("library")};
        const DamagedLibrary::Made made = DamagedLibrary::make(paths, 6000, DamagedLibrary::Page::leaf);
        std::optional<LibraryRecovery::Outcome> done;
        const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, done);
        ASSERT_FALSE(done.has_value());
        store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
        store->readEveryRowAside();
        ASSERT_TRUE(waitUntil([&] { return store->isRecovering() || done; }, 20000));
        ClipStore::Filter newest;
        newest.limit = 1;
        const std::vector<ClipItem> listed = store->items(newest);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(store->deleteItems({listed.front().id}), 1);
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 60000));
        EXPECT_EQ(done->failure, std::nullopt);
        EXPECT_FALSE(store->item(listed.front().id).has_value());
        EXPECT_EQ(store->count(), 6000 - made.lost - 1);
        EXPECT_EQ(done->kept, store->count());
        EXPECT_TRUE(done->damagedRemoved);
        EXPECT_FALSE(QFileInfo::exists(done->damagedFile));
        EXPECT_FALSE(QFileInfo::exists(done->damagedFile + "-wal"));
    }
}

// Fixed: the repair counted "20,090 items kept so far", then said "It kept 6909", and nothing told that
// the launch's prune of expired history had removed the rest meanwhile. The outcome now counts them,
// across a restart too.
TEST(LibraryRepairAtOpening, WhatThePruneOfExpiredHistoryRemovedMeanwhileIsCounted)
{
    QTemporaryDir dir;
    const LibraryPaths paths{dir.filePath("library")};
    const DamagedLibrary::Made made = DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::root);
    std::promise<void> pruned;
    const std::shared_future<void> pruning = pruned.get_future().share();
    std::optional<LibraryRecovery::Outcome> done;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, done, [pruning](LibraryRecovery::Step step, qint64 items) {
        if (step == LibraryRecovery::Step::copying && items >= 500)
            pruning.wait();
    });
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    const bool halfway = waitUntil([&] { return store->recoveredSoFar() >= 500; }, 30000);
    // Forty days on, a 30-day retention expires every salvaged item.
    const double later = store->now() + 40 * 86400.0;
    store->setClock([later] { return later; });
    store->pruneHistory(30);
    const ClipItem fresh = copy(*store, "copied after the prune");
    pruned.set_value();
    ASSERT_TRUE(halfway);
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 30000));
    EXPECT_EQ(done->failure, std::nullopt);
    EXPECT_EQ(done->kept, 1);
    EXPECT_EQ(done->expired, made.items - made.lost);
    EXPECT_TRUE(store->item(fresh.id).has_value());
    // Told at the next start, when the application quit before telling it.
    const std::optional<RecoveryJournal> journal = RecoveryJournal::read(paths);
    ASSERT_TRUE(journal.has_value());
    EXPECT_EQ(journal->expired, done->expired);
}
