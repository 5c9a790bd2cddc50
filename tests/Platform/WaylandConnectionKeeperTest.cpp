#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "Platform/WaylandConnection.h"
#include "Platform/WaylandConnectionKeeper.h"

// A compositor that never answers: the first try's failure is told at once, and the keeper goes on
// trying, each pause twice the one before up to the longest, which then repeats.
TEST(WaylandConnectionKeeperTest, TriesAgainWithGrowingPausesWhileTheCompositorDoesNotAnswer)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<double> pauses;
    int tries = 0;
    bool stop = false;
    auto* keeper = new WaylandConnectionKeeper( // left running: its thread ends with the process
        [&](QString* failure) -> std::shared_ptr<WaylandConnection> {
            std::lock_guard lock(mutex);
            ++tries;
            *failure = QStringLiteral("the compositor did not answer within 30 s");
            return nullptr;
        },
        [&](double seconds) {
            std::unique_lock lock(mutex);
            pauses.push_back(seconds);
            changed.notify_all();
            changed.wait(lock, [&] { return stop || pauses.size() < 8; });
            if (stop)
                changed.wait(lock, [] { return false; }); // the test is over: wait for good
        });
    EXPECT_EQ(keeper->connection(), nullptr);
    const WaylandConnectionKeeper::Status status = keeper->status();
    EXPECT_FALSE(status.up);
    EXPECT_TRUE(status.tried);
    EXPECT_EQ(status.problem, "the compositor did not answer within 30 s");
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return pauses.size() >= 8; }));
        stop = true;
        changed.notify_all();
        EXPECT_EQ(pauses, (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));
        EXPECT_EQ(tries, 8);
    }
}
