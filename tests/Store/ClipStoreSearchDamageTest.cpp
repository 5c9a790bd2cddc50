#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Support/ClipStoreInternals.h"
#include "Support/Xclip.h" // waitUntil

namespace {

// Overwrites, in the library file, the middle of each page of the full-text index that holds `word`'s
// entries (in the index of words and in those of prefixes), as a failing disk or a stray write would;
// answers how many it damaged.
int damageIndexPagesOf(const LibraryPaths& paths, const QByteArray& word)
{
    std::vector<QByteArray> blocks;
    {
        ClipStore store(paths);
        for (const Row& row : ClipStoreInternals::database(store).query(
                 "SELECT block FROM items_fts_data WHERE id > 10 AND instr(block, ?1) > 0", {word}))
            blocks.push_back(row.value("block").blobValue().value_or(QByteArray()));
    }
    QFile file(paths.databaseFile());
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray bytes = file.readAll();
    int damaged = 0;
    QRandomGenerator random(7919u);
    for (const QByteArray& block : blocks) {
        const qsizetype at = block.size() < 200 ? -1 : bytes.indexOf(block.left(64));
        if (at < 0)
            continue;
        QByteArray noise(block.size() - 100, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        file.seek(at + 50);
        file.write(noise);
        ++damaged;
    }
    return damaged;
}

} // namespace

// A search that met a damaged page of the full-text index answered "No results", without a word, until
// the check beside the launch found the damage. It hands the damage to the repair, as every other read
// does, and the panel, which follows the repair, says so.
TEST(ClipStoreSearchDamage, ASearchThatMeetsADamagedIndexPageStartsTheRepair)
{
    QTemporaryDir dir;
    const LibraryPaths paths{dir.filePath("library")};
    {
        ClipStore store(paths);
        std::vector<ClipItem> items;
        for (int n = 0; n < 3000; ++n) {
            ClipItem item;
            item.id = ClipItem::makeID();
            item.text = QStringLiteral("pd%1 report number %2 of the quarter").arg(n % 40).arg(n);
            item.createdAt = item.updatedAt = 1'700'000'000 + n;
            items.push_back(item);
        }
        store.insertAll(items);
    }
    ASSERT_GT(damageIndexPagesOf(paths, "pd"), 0);

    std::optional<LibraryRecovery::Outcome> recovered;
    const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, recovered);
    ASSERT_FALSE(store->isOnInterimLibrary()) << "the opening reads only what it needs";
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { recovered = outcome; });
    store->search("pd");
    EXPECT_TRUE(store->isRecovering());
    ASSERT_TRUE(waitUntil([&] { return recovered.has_value(); }, 60000));
    EXPECT_EQ(recovered->failure, std::nullopt);
    EXPECT_EQ(store->search("pd").size(), 500u);
}
