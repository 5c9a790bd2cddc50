#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Platform/Wayland/PipeReader.h"
#include "Platform/Wayland/PipeTransfer.h"

// The reader of a pipe Tavrix writes to, found among the processes, and writes that tell once that reader
// has let go.
namespace {

// A process of its own that holds the read end of a pipe, reading it to the end and then holding it on,
// until it is killed.
class ReadingProcess {
public:
    ReadingProcess()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[1]);
            char buffer[256];
            while (read(ends[0], buffer, sizeof buffer) > 0) {
            }
            pause();
            _exit(0);
        }
        close(ends[0]);
        writeEnd_ = ends[1];
    }
    ~ReadingProcess()
    {
        if (writeEnd_ >= 0)
            close(writeEnd_);
        end();
    }
    pid_t pid() const { return pid_; }
    // The write end, handed over to whoever writes.
    int takeWriteEnd() { return std::exchange(writeEnd_, -1); }
    void end()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

private:
    pid_t pid_ = 0;
    int writeEnd_ = -1;
};

bool waitFor(const std::atomic<bool>& flag, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!flag && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag;
}

} // namespace

TEST(PipeReaderTest, FindsTheOtherProcessThatHoldsTheReadEndUntilItLetsGo)
{
    ReadingProcess reading;
    ASSERT_GT(reading.pid(), 0);
    const int fd = reading.takeWriteEnd();
    const PipeReader reader = PipeReader::of(PipeReader::pipeOf(fd));
    ASSERT_TRUE(reader.isKnown());
    EXPECT_EQ(reader.pid(), reading.pid());
    EXPECT_TRUE(reader.holdsPipe());
    reading.end();
    EXPECT_FALSE(reader.holdsPipe());
    close(fd);
}

// Where no other process is seen to hold the read end, there is no reader to wait for.
TEST(PipeReaderTest, KnowsNoReaderOfAPipeOnlyThisProcessHoldsOrOfAFile)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    EXPECT_NE(PipeReader::pipeOf(ends[1]), ino_t(0));
    EXPECT_FALSE(PipeReader::of(PipeReader::pipeOf(ends[1])).isKnown());
    close(ends[0]);
    close(ends[1]);

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    EXPECT_EQ(PipeReader::pipeOf(file.handle()), ino_t(0));
    EXPECT_FALSE(PipeReader::of(0).isKnown());
    EXPECT_FALSE(PipeReader().holdsPipe());
}

TEST(PipeReaderTest, AWriteTellsItWasTakenOnceTheReaderLetsGo)
{
    ReadingProcess reading;
    ASSERT_GT(reading.pid(), 0);
    std::atomic<bool> taken{false};
    std::atomic<pid_t> reader{0};
    const pid_t readingPid = reading.pid();
    PipeTransfer::writeAllDetached(reading.takeWriteEnd(), "the item", 30.0, [&](pid_t by, bool) {
        reader = by;
        taken = true;
    });
    // The reader has the bytes and the end of the pipe soon, but holds on to it.
    EXPECT_FALSE(waitFor(taken, 500));
    reading.end();
    EXPECT_TRUE(waitFor(taken, 30000));
    EXPECT_EQ(reader, readingPid); // told who read
}

// A reader that holds on longer than the write's silence is not waited for any further.
TEST(PipeReaderTest, AWriteTellsItWasTakenAtTheLatestItsSilenceAfterTheWrite)
{
    ReadingProcess reading;
    ASSERT_GT(reading.pid(), 0);
    std::atomic<bool> taken{false};
    PipeTransfer::writeAllDetached(reading.takeWriteEnd(), "the item", 0.2, [&](pid_t, bool) { taken = true; });
    EXPECT_TRUE(waitFor(taken, 30000));
}
