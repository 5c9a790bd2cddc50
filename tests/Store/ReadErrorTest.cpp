#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "Store/ClipStore.h"
#include "Store/LibraryRecovery.h"
#include "Store/ReadError.h"
#include "Support/DamagedLibrary.h"
#include "Support/FaultyDisk.h"
#include "Support/LogCapture.h"
#include "Support/Xclip.h" // waitUntil
#include "Util/MainQueue.h"

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReadErrorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    LibraryPaths paths{dir.filePath("library")};
};

} // namespace

// A disk that fails the read of one page of the library (a bad sector, a flaky USB stick, a network
// home) used to crash the application at every start: SIGBUS in the search connection's memory-mapped
// read. And where the full-text index read the page, the failed read was taken for damage and the
// library replaced. A read error is an error: the page's items are out of reach, the rest reads and is
// searched, nothing is moved or rebuilt, and the file stays as it is.
TEST_F(ReadErrorTest, APageTheDiskCannotReadIsAnErrorNeverACrashNorDamage)
{
    using DamagedLibrary::Page;
    // With a page of the index gone no search can be made; the items are still listed.
    const struct { const char* name; Page page; bool searched; } cases[] = {
        {"a page of items", Page::leaf, true},
        {"a page of the full-text index", Page::fullText, false},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts afresh: the store's threads are its own
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(paths.root).removeRecursively();
        DamagedLibrary::fill(paths, 36);
        const DamagedLibrary::Place place = DamagedLibrary::place(paths, c.page);
        const QByteArray before = contents(paths.databaseFile());
        const qint64 offset = qint64(place.page - 1) * place.pageSize;
        // In a child process of its own: a crash there fails the case instead of ending every test.
        EXPECT_EXIT(
            {
                FaultyDisk disk;
                disk.failReads(paths.databaseFile(), offset, place.pageSize);
                LogCapture lines("app.tavrix.store");
                std::optional<LibraryRecovery::Outcome> recovered;
                const std::shared_ptr<ClipStore> store = LibraryRecovery::open(paths, recovered);
                std::optional<LibraryRecovery::Outcome> repaired;
                store->recoverFromDamage([&](const LibraryRecovery::Outcome& outcome) { repaired = outcome; });
                store->readEveryRowAside();
                store->prepareSearch();
                const size_t everything = store->search(QStringLiteral("item")).size();
                const size_t newest = store->search(QStringLiteral("item 35")).size();
                MainQueue::runFor(0.5);
                const bool told = waitUntil([&] { return repaired.has_value(); }, 3000);
                const size_t listed = store->items().size();
                const bool sound = !recovered && (c.searched ? newest == 1 && everything <= 36 : listed == 36) && disk.failedReads() > 0
                    && told && repaired->readError && repaired->failure->contains("I/O error at byte " + QString::number(offset))
                    && !QFile::exists(LibraryRecovery::buildFolder(paths)) && QDir(paths.root).entryList({"fenwix-damaged-*"}).isEmpty();
                std::fprintf(stderr, "recovered %d newest %zu everything %zu listed %zu failed reads %d maps %d told %d\n",
                    recovered.has_value(), newest, everything, listed, disk.failedReads(), disk.failingMaps(), told);
                std::fflush(stderr);
                std::_Exit(sound ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(contents(paths.databaseFile()), before); // never written, never moved
    }
}

TEST_F(ReadErrorTest, TheFirstPageTheDiskCannotReadIsNamed)
{
    DamagedLibrary::fill(paths, 36);
    const DamagedLibrary::Place place = DamagedLibrary::place(paths, DamagedLibrary::Page::leaf);
    EXPECT_EQ(ReadError::find(paths.databaseFile()), std::nullopt);
    FaultyDisk disk;
    const qint64 offset = qint64(place.page - 1) * place.pageSize;
    disk.failReads(paths.databaseFile(), offset + 100, 1);
    const std::optional<ReadError> found = ReadError::find(paths.databaseFile());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->offset, offset);
    EXPECT_EQ(found->page, place.page);
    EXPECT_EQ(found->description(),
        QStringLiteral("I/O error at byte %1 (page %2) of %3").arg(offset).arg(place.page).arg(paths.databaseFile()));
    EXPECT_EQ(ReadError::find(dir.filePath("no such file")), std::nullopt);
}
