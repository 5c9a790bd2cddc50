// What the user deletes while a repair runs is deleted from the library the repair builds, also when a
// kill cuts the repair short and the next start begins it again from the damaged file, which still
// holds what was deleted: the repair's journal keeps the ids.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <utility>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Support/DamagedLibrary.h"
#include "Support/DeathTestChild.h"
#include "Support/QtPrinters.h"
#include "Support/Xclip.h" // waitUntil

namespace {

// Opens the library as the launch does and waits for the repair that the opening or the read of every
// row beside it begins; answers the store once the repair has told its outcome.
std::shared_ptr<ClipStore> openAndRepair(const LibraryPaths& paths, std::optional<LibraryRecovery::Outcome>& outcome)
{
    std::optional<LibraryRecovery::Outcome> toTell;
    std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, toTell);
    const auto heard = std::make_shared<std::optional<LibraryRecovery::Outcome>>();
    store->recoverFromDamage([heard](const LibraryRecovery::Outcome& told) { *heard = told; });
    if (!store->isOnInterimLibrary())
        store->readEveryRowAside();
    EXPECT_TRUE(waitUntil([&] { return heard->has_value(); }, 120000));
    outcome = *heard;
    return store;
}

QStringList readIds(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

} // namespace

TEST(LibraryRepairDeletion, WhatIsDeletedDuringARepairStaysDeletedAfterAKill)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Step = LibraryRecovery::Step;
    const struct {
        const char* name;
        DamagedLibrary::Page page;
    } cases[] = {
        {"damage found at the opening", DamagedLibrary::Page::root},
        {"damage found while the library is open", DamagedLibrary::Page::leaf},
    };
    QTemporaryDir dir;
    LibraryPaths paths{dir.filePath("library")};
    constexpr const char* kShared = "TAVRIX_TEST_DELETED_DURING_REPAIR_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    const QString idsFile = paths.root + ".deleted";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int lost = 0;
        if (!child) {
            QDir(paths.root).removeRecursively();
            DamagedLibrary::fill(paths, 1200);
            QStringList ids;
            {
                ClipStore store(paths);
                ClipStore::Filter newest;
                newest.limit = 10;
                for (const ClipItem& item : store.items(newest))
                    ids << item.id;
            }
            QFile out(idsFile);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(ids.join('\n').toUtf8());
            out.close();
            lost = DamagedLibrary::damage(paths, c.page).lost;
        }
        EXPECT_EXIT(
            {
                const QStringList deleted = readIds(idsFile);
                std::optional<LibraryRecovery::Outcome> toTell;
                std::shared_ptr<ClipStore> store;
                store = LibraryRecovery::open(paths, toTell, [&](Step step, qint64 items) {
                    if (step != Step::copying || items < 500)
                        return;
                    // The user deletes ten items while the repair copies, then the kill.
                    store->deleteItems(deleted);
                    ::raise(SIGKILL);
                });
                store->recoverFromDamage([](const LibraryRecovery::Outcome&) {});
                if (!store->isOnInterimLibrary())
                    store->readEveryRowAside();
                waitUntil([] { return false; }, 120000);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        if (child)
            continue;
        const QStringList deleted = readIds(idsFile);
        ASSERT_EQ(deleted.size(), 10);
        std::optional<LibraryRecovery::Outcome> outcome;
        const std::shared_ptr<ClipStore> store = openAndRepair(paths, outcome);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->failure, std::nullopt);
        int back = 0;
        for (const QString& id : deleted)
            back += store->item(id).has_value();
        EXPECT_EQ(back, 0) << back << " of 10 items deleted during the repair came back after the kill";
        EXPECT_EQ(store->count(), 1200 - lost - 10);
    }
    qunsetenv(kShared);
}

// Clear History while a repair of damage found with the library open runs, then a copy: the copy used to
// be lost, with or without a kill (9 of 9), its row written to the log but never committed. It is kept;
// what was there when the user cleared is gone.
TEST(LibraryRepairDeletion, ACopyMadeAfterAClearingDuringARepairIsKept)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Step = LibraryRecovery::Step;
    QTemporaryDir dir;
    LibraryPaths paths{dir.filePath("library")};
    constexpr const char* kShared = "TAVRIX_TEST_COPIED_AFTER_CLEARING_LIBRARY";
    const bool child = shareLibraryWithDeathTestChild(paths, kShared);
    // Clears the history and copies while the repair copies; then `end` (a kill, or nothing).
    const auto openClearingDuringTheRepair = [&paths](const std::function<void()>& end,
                                                 std::shared_ptr<std::optional<LibraryRecovery::Outcome>> heard) {
        std::optional<LibraryRecovery::Outcome> toTell;
        std::shared_ptr<ClipStore> store;
        bool cleared = false;
        store = LibraryRecovery::open(paths, toTell, [&](Step step, qint64 items) {
            if (step != Step::copying || items < 500 || std::exchange(cleared, true))
                return;
            store->deleteHistory(false);
            DamagedLibrary::copy(*store, "copied after the clearing");
            end();
        });
        EXPECT_FALSE(store->isOnInterimLibrary());
        store->recoverFromDamage([heard](const LibraryRecovery::Outcome& told) { *heard = told; });
        store->readEveryRowAside();
        EXPECT_TRUE(waitUntil([&] { return heard->has_value(); }, 120000));
        return store;
    };
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "a kill after the copy" : "no kill");
        if (!child) {
            QDir(paths.root).removeRecursively();
            DamagedLibrary::make(paths, 1200, DamagedLibrary::Page::leaf);
        }
        std::shared_ptr<ClipStore> store;
        std::optional<LibraryRecovery::Outcome> outcome;
        if (kill) {
            EXPECT_EXIT(
                {
                    openClearingDuringTheRepair([] { ::raise(SIGKILL); }, std::make_shared<std::optional<LibraryRecovery::Outcome>>());
                    std::_Exit(0);
                },
                ::testing::KilledBySignal(SIGKILL), "");
            if (child)
                continue;
            store = openAndRepair(paths, outcome);
        } else {
            if (child)
                continue;
            const auto heard = std::make_shared<std::optional<LibraryRecovery::Outcome>>();
            store = openClearingDuringTheRepair([] {}, heard);
            outcome = *heard;
        }
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->failure, std::nullopt);
        ClipStore::Filter all;
        all.limit = 2000;
        QStringList texts;
        for (const ClipItem& item : store->items(all))
            texts << item.text.value_or(QString());
        EXPECT_EQ(texts, QStringList{"copied after the clearing"});
    }
    qunsetenv(kShared);
}
