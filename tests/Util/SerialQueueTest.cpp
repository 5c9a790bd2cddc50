#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Util/SerialQueue.h"

TEST(SerialQueue, RunsBlocksInOrderOnOneThread)
{
    SerialQueue queue("app.tavrix.test");
    std::vector<int> order;
    std::thread::id worker;
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            if (i == 0)
                worker = std::this_thread::get_id();
            EXPECT_EQ(worker, std::this_thread::get_id());
            order.push_back(i);
        });
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncOnItsOwnThreadRunsAtOnce)
{
    SerialQueue queue("app.tavrix.test");
    int value = 0;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { value = 1; }); // would deadlock if it were queued
        EXPECT_EQ(value, 1);
    });
    EXPECT_EQ(queue.syncResult([] { return 42; }), 42);
}

TEST(SerialQueue, SyncPassesExceptionsToTheCaller)
{
    SerialQueue queue("app.tavrix.test");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    std::atomic<bool> ran{false};
    queue.sync([&] { ran = true; }); // the queue keeps working
    EXPECT_TRUE(ran);
}

namespace {
std::promise<void>* queueThreadEnded = nullptr;
struct ThreadEndSignal {
    ~ThreadEndSignal() { queueThreadEnded->set_value(); }
};
}

TEST(SerialQueue, DestroyedByItsOwnBlockEndsItsThreadWithoutTouchingIt)
{
    // The queue lives in storage the test overwrites once it is destroyed, so a thread that went on
    // reading its members would find garbage instead of a mutex and a list.
    alignas(SerialQueue) unsigned char storage[sizeof(SerialQueue)];
    auto* queue = new (storage) SerialQueue("app.tavrix.test");
    std::promise<void> ended;
    queueThreadEnded = &ended;
    std::promise<void> secondQueued;
    bool secondRan = false;
    queue->async([&] {
        thread_local ThreadEndSignal signal;
        secondQueued.get_future().wait();
        queue->~SerialQueue();
        std::memset(storage, 0xA5, sizeof storage);
    });
    queue->async([&] { secondRan = true; });
    secondQueued.set_value();
    EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(secondRan);
    queueThreadEnded = nullptr;
}

TEST(SerialQueue, DestroyedWhenItsLastBlockLetsGoOfItsOnlyOwner)
{
    // The block holds the only owner of its queue, so the queue goes when the block is let go, on the
    // queue's own thread, after the block has run. Its memory is overwritten and freed then: a thread
    // that went on reading the queue finds garbage (and AddressSanitizer reports the read).
    void* memory = ::operator new(sizeof(SerialQueue));
    std::shared_ptr<SerialQueue> queue(new (memory) SerialQueue("app.tavrix.test"), [memory](SerialQueue* gone) {
        gone->~SerialQueue();
        std::memset(memory, 0xA5, sizeof(SerialQueue));
        ::operator delete(memory);
    });
    std::promise<void> ended;
    queueThreadEnded = &ended;
    std::promise<void> released;
    std::atomic<bool> ran{false};
    queue->async([queue, released = released.get_future().share(), &ran] {
        thread_local ThreadEndSignal signal;
        released.wait();
        ran = true;
    });
    queue.reset();
    released.set_value();
    EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(ran);
    queueThreadEnded = nullptr;
}

TEST(SerialQueue, ABlockForLaterRunsOnceItsTimeHasComeBehindTheOthers)
{
    SerialQueue queue("app.tavrix.test");
    std::vector<int> order;
    std::promise<std::chrono::steady_clock::time_point> ranAt;
    const auto start = std::chrono::steady_clock::now();
    queue.asyncAfter(std::chrono::milliseconds(300), [&] {
        order.push_back(2);
        ranAt.set_value(std::chrono::steady_clock::now());
    });
    queue.asyncAfter(std::chrono::milliseconds(100), [&] { order.push_back(1); });
    queue.async([&] { order.push_back(0); });
    auto future = ranAt.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_GE(future.get() - start, std::chrono::milliseconds(300));
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(SerialQueue, ABlockStillWaitingForItsTimeIsDroppedWhenTheQueueStops)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> queuedRan{false};
    const auto start = std::chrono::steady_clock::now();
    {
        SerialQueue queue("app.tavrix.test");
        queue.asyncAfter(std::chrono::hours(1), [&] { ran = true; });
        queue.async([&] { queuedRan = true; });
    }
    EXPECT_TRUE(queuedRan); // what was queued still runs
    EXPECT_FALSE(ran);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1)); // and the stop never waits for it
}
