#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Support/DamagedLibrary.h"
#include "Support/MainThreadStallMeter.h"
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
// copied meanwhile lands in the repaired library.
TEST(LibraryRepairAtOpening, KeepsTheMainThreadAnsweringAndWhatIsCopiedMeanwhile)
{
    QTemporaryDir dir;
    const LibraryPaths paths{dir.filePath("library")};
    const DamagedLibrary::Made made = DamagedLibrary::make(paths, 6000, DamagedLibrary::Page::root);
    MainThreadStallMeter meter;
    std::optional<LibraryRecovery::Outcome> done;
    std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, done);
    // The opening itself: a few milliseconds of reading the damaged file's first pages and making the
    // library that takes the copies meanwhile. The bound leaves room for a loaded machine's scheduling
    // (a repair inside the opening took 5 s at this size).
    EXPECT_LT(meter.longestMilliseconds(), 500) << "the opening held up the main thread";
    if (!done)
        store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { done = outcome; });
    ASSERT_TRUE(store->isRecovering()) << "the library was repaired before the opening returned";

    ClipItem meanwhile;
    meanwhile.id = ClipItem::makeID();
    meanwhile.text = "copied during the repair";
    meanwhile.createdAt = meanwhile.updatedAt = store->now();
    store->insert(meanwhile);
    EXPECT_EQ(store->item(meanwhile.id).value_or(ClipItem{}).text, meanwhile.text); // read at once, not after the repair
    ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, 60000));
    EXPECT_LT(meter.longestMilliseconds(), 500);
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
