#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Capture/CopiedFile.h"
#include "Support/HangingMount.h"
#include "Support/Xclip.h" // waitUntil
#include "Util/FileReadProcess.h"

#include <QFile>
#include <future>
#include <sys/stat.h>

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

// A copied file whose reads never answer (a FUSE mount whose server hangs) used to hold a thread of
// Tavrix's in the kernel, where not even SIGKILL ends it: the process outlived its end, keeping the
// library and the instance lock. Only a child process now waits on the file: the look answers at its
// bound, a look under way answers at once when Tavrix quits, and neither leaves a thread behind.
TEST(CopiedFile, AFileWhoseReadsHangHoldsOnlyAChildProcess)
{
    HangingMount mount;
    if (mount.unavailable())
        GTEST_SKIP() << mount.unavailable()->toStdString();
    const QUrl file = QUrl::fromLocalFile(mount.file());

    auto looked = std::async(std::launch::async, [&] { return CopiedFile::inspect(file, std::nullopt, 1 << 20); });
    ASSERT_TRUE(mount.waitForRead(10000)); // the child has stat'ed, opened and now waits in its read
    ASSERT_EQ(looked.wait_for(std::chrono::seconds(int(CopiedFile::kReadSeconds) + 10)), std::future_status::ready);
    const CopiedFile seen = looked.get();
    EXPECT_EQ(seen.kind, ItemKind::file);
    EXPECT_FALSE(seen.size);
    EXPECT_FALSE(seen.imageBytes);

    // Quitting ends a look under way at once, and every later one, and names the file.
    auto reading = std::async(std::launch::async, [&] { return FileReadProcess::read(mount.file(), 4096, 600); });
    ASSERT_TRUE(mount.waitForRead(10000));
    EXPECT_EQ(FileReadProcess::stopAll().filter(mount.file()).size(), 2); // the look before, and this one
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(reading.get());
    EXPECT_FALSE(FileReadProcess::read(QStringLiteral("/"), 0, 10));
    FileReadProcess::resume();
}

// A copied named pipe is never opened: no writer ever comes, and an open would wait for one.
TEST(CopiedFile, ANamedPipeIsLookedAtWithoutOpeningIt)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const std::optional<FileReadProcess::Answer> answer = FileReadProcess::read(pipe, 4096, 30);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->exists);
    EXPECT_FALSE(answer->regular);
    EXPECT_FALSE(answer->bytes);
    for (const std::optional<ItemKind> kind : {std::optional<ItemKind>(), std::optional<ItemKind>(ItemKind::image)}) {
        const CopiedFile seen = CopiedFile::inspect(QUrl::fromLocalFile(pipe), kind, 1 << 20);
        EXPECT_EQ(seen.kind, kind.value_or(ItemKind::file));
        EXPECT_EQ(seen.contentType, "inode/fifo");
        EXPECT_EQ(seen.size, 0);
        EXPECT_FALSE(seen.imageBytes);
    }
}

// What the child reads is what the file holds, whole or its first bytes as asked.
TEST(CopiedFile, TheChildReadsWhatTheFileHolds)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 200'000; ++i)
        bytes += char('a' + i % 26);
    QFile file(dir.filePath("letters.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const struct { const char* name; qint64 asked; QByteArray expected; } cases[] = {
        {"whole", 1 << 20, bytes},
        {"first bytes", 1000, bytes.left(1000)},
        {"none asked", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FileReadProcess::Answer> answer = FileReadProcess::read(file.fileName(), c.asked, 30);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->regular);
        EXPECT_EQ(answer->size, bytes.size());
        EXPECT_EQ(answer->bytes.has_value(), c.asked > 0);
        EXPECT_EQ(answer->bytes.value_or(QByteArray()), c.expected);
    }
    const std::optional<FileReadProcess::Answer> gone = FileReadProcess::read(dir.filePath("gone"), 100, 30);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->exists);
}
