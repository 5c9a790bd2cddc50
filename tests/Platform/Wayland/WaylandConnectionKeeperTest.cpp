#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"

// A compositor that never answers: the first try's failure is told at once, and the keeper goes on
// trying, each pause twice the one before up to the longest, which then repeats.
TEST(WaylandConnectionKeeperTest, TriesAgainWithGrowingPausesWhileTheCompositorDoesNotAnswer)
{
    // Shared with the keeper's thread, which stays (paused for good) after the test.
    struct Tries {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<double> pauses;
        int count = 0;
    };
    auto tries = std::make_shared<Tries>();
    auto* keeper = new WaylandConnectionKeeper( // never destroyed: its thread ends with the process
        [tries](QString* failure, const std::function<void()>&) -> std::shared_ptr<WaylandConnection> {
            std::lock_guard lock(tries->mutex);
            ++tries->count;
            *failure = QStringLiteral("the compositor did not answer within 30 s");
            return nullptr;
        },
        [tries](double seconds) {
            std::unique_lock lock(tries->mutex);
            tries->pauses.push_back(seconds);
            tries->changed.notify_all();
            if (tries->pauses.size() >= 8)
                tries->changed.wait(lock, [] { return false; });
        });
    EXPECT_EQ(keeper->connection(), nullptr);
    const WaylandConnectionKeeper::Status status = keeper->status();
    EXPECT_FALSE(status.up);
    EXPECT_TRUE(status.tried);
    EXPECT_EQ(status.problem, "the compositor did not answer within 30 s");
    std::unique_lock lock(tries->mutex);
    ASSERT_TRUE(tries->changed.wait_for(lock, std::chrono::seconds(60), [&] { return tries->pauses.size() >= 8; }));
    EXPECT_EQ(tries->pauses, (std::vector<double>{1, 2, 4, 8, 16, 30, 30, 30}));
    EXPECT_EQ(tries->count, 8);
}

// A connection the compositor has not answered yet is waited on, not dropped for a new one; the first try
// counts as ended once the usual wait has passed, and says why nothing is up yet.
TEST(WaylandConnectionKeeperTest, AConnectionNotAnsweredYetIsWaitedOnNotOpenedAgain)
{
    struct Tries {
        std::mutex mutex;
        std::condition_variable changed;
        int count = 0;
        bool answer = false;
    };
    auto tries = std::make_shared<Tries>();
    auto* keeper = new WaylandConnectionKeeper( // never destroyed: its thread ends with the process
        [tries](QString* failure, const std::function<void()>& stillWaiting) -> std::shared_ptr<WaylandConnection> {
            {
                std::lock_guard lock(tries->mutex);
                ++tries->count;
            }
            stillWaiting();
            std::unique_lock lock(tries->mutex);
            tries->changed.wait(lock, [&] { return tries->answer; });
            *failure = QStringLiteral("gone");
            return nullptr;
        },
        [tries](double) {
            std::unique_lock lock(tries->mutex);
            tries->changed.wait(lock, [] { return false; }); // one try is all this test needs
        });
    EXPECT_EQ(keeper->connection(), nullptr); // not kept waiting for the compositor's answer
    const WaylandConnectionKeeper::Status status = keeper->status();
    EXPECT_TRUE(status.tried);
    EXPECT_FALSE(status.up);
    EXPECT_EQ(status.problem, "the compositor has not answered yet; Tavrix waits for it");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard lock(tries->mutex);
    EXPECT_EQ(tries->count, 1);
    tries->answer = true;
    tries->changed.notify_all();
}

// Started without waiting (the application's launch), nobody waits for the compositor's first answer:
// the keeper says at once that it is connecting, and why nothing is up, until the try ends.
TEST(WaylandConnectionKeeperTest, StartedWithoutWaitingAnswersAtOnceAndSaysItIsConnecting)
{
    struct Tries {
        std::mutex mutex;
        std::condition_variable changed;
        int count = 0;
        bool answer = false;
        bool paused = false;
    };
    auto tries = std::make_shared<Tries>();
    auto* keeper = new WaylandConnectionKeeper( // never destroyed: its thread ends with the process
        [tries](QString* failure, const std::function<void()>&) -> std::shared_ptr<WaylandConnection> {
            std::unique_lock lock(tries->mutex);
            ++tries->count;
            tries->changed.wait(lock, [&] { return tries->answer; });
            *failure = QStringLiteral("the compositor did not answer within 30 s");
            return nullptr;
        },
        [tries](double) {
            std::unique_lock lock(tries->mutex);
            tries->paused = true;
            tries->changed.notify_all();
            tries->changed.wait(lock, [] { return false; }); // one try is all this test needs
        });
    keeper->startWithoutWaiting();
    EXPECT_EQ(keeper->connection(), nullptr); // at once, while the try still waits
    WaylandConnectionKeeper::Status status = keeper->status();
    EXPECT_TRUE(status.tried);
    EXPECT_TRUE(status.connecting);
    EXPECT_FALSE(status.up);
    EXPECT_EQ(status.problem, "the compositor has not answered yet");
    {
        std::lock_guard lock(tries->mutex);
        tries->answer = true;
        tries->changed.notify_all();
    }
    std::unique_lock lock(tries->mutex);
    ASSERT_TRUE(tries->changed.wait_for(lock, std::chrono::seconds(60), [&] { return tries->paused; }));
    status = keeper->status();
    EXPECT_FALSE(status.connecting);
    EXPECT_EQ(status.problem, "the compositor did not answer within 30 s");
    EXPECT_EQ(tries->count, 1);
}
