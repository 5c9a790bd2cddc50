/*
 * Checks that work a lowered thread sets off on shared threads still runs at the normal nice
 * value. Each case runs on its own short-lived thread, which lowers itself first and then reports
 * the value seen on the shared thread.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "Util/ThreadPriority.h"

TEST(ThreadPriority, SharedThreadsThatALoweredThreadCausesToStartHaveTheNormalWeight)
{
    using ThreadPriority::currentNice;
    const int normal = currentNice();
    // Each case runs on a thread lowered as enrichment's are, and answers the weight of the shared
    // thread it causes to start.
    struct Case {
        const char* name;
        std::function<int()> fromLowered;
    };
    const Case cases[] = {
        {"a task handed to the shared pool",
            [] {
                // get() blocks until the pool task has reported, which the by-reference capture of
                // this local depends on.
                std::promise<int> weight;
                ThreadPriority::startOnSharedPool([&] { weight.set_value(currentNice()); });
                return weight.get_future().get();
            }},
        {"a thread a shared service starts when it is made",
            [] {
                int weight = -100;
                ThreadPriority::atNormalWeight([&] { std::thread([&] { weight = currentNice(); }).join(); });
                return weight;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nice values run from -20 to 19, so a -100 left unassigned cannot equal normal.
        int lowered = -100;
        int shared = -100;
        std::thread([&] {
            ThreadPriority::lowerToBackground();
            lowered = currentNice();
            shared = c.fromLowered();
        }).join();
        // A higher nice value means a lower priority, hence at least.
        EXPECT_GE(lowered, ThreadPriority::backgroundNice);
        EXPECT_EQ(shared, normal);
    }
    EXPECT_EQ(currentNice(), normal) << "the test's own thread stays as it was";
}
