#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Capture/CopiedFile.h"

// Copies of files on a mount that stopped answering each leave a look behind that hangs: they hold a
// few threads between them, never one more per copy, and a later copy is answered at its bound.
TEST(CopiedFile, LooksThatHangHoldAFewThreadsNotOnePerCopy)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    const CopiedFile::Inspector hanging = [&](const QUrl&, std::optional<ItemKind> kind, qint64) {
        const int now = ++running;
        int most = mostRunning;
        while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
        }
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        --running;
        return CopiedFile{kind.value_or(ItemKind::file), {}, {}, {}, {}};
    };
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/nowhere/report.pdf"));
    for (int copy = 0; copy < 3 * CopiedFile::kLookingThreads; ++copy)
        EXPECT_FALSE(CopiedFile::inspectWithin(0.02, hanging, file, ItemKind::file, 0).has_value());
    EXPECT_LE(mostRunning.load(), CopiedFile::kLookingThreads);
    EXPECT_GT(mostRunning.load(), 0);

    // Once the mount answers the threads are free again, and a look that answers is waited for.
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    for (int tries = 0; running > 0 && tries < 1000; ++tries)
        QThread::msleep(5);
    EXPECT_EQ(running.load(), 0);
    QTemporaryDir dir;
    std::optional<CopiedFile> looked;
    // A thread that has just let go of its look is back in the pool a moment later.
    for (int tries = 0; !looked && tries < 100; ++tries) {
        looked = CopiedFile::inspectWithin(10, &CopiedFile::inspect, QUrl::fromLocalFile(dir.filePath("absent.txt")),
            ItemKind::file, 0);
        if (!looked)
            QThread::msleep(10);
    }
    ASSERT_TRUE(looked);
    EXPECT_FALSE(looked->size);
}
