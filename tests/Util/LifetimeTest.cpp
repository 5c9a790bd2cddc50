#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <thread>

#include "Util/Lifetime.h"
#include "Util/MainQueue.h"

TEST(LifetimeTest, AWatchAnswersWhetherItsOwnerIsStillThere)
{
    EXPECT_FALSE(Lifetime::Watch()); // watches nothing

    auto owner = std::make_unique<Lifetime>();
    const Lifetime::Watch early = owner->watch();
    EXPECT_TRUE(early);
    owner->end();
    EXPECT_FALSE(early);
    EXPECT_FALSE(owner->watch()); // taken after the end

    auto gone = std::make_unique<Lifetime>();
    const Lifetime::Watch watch = gone->watch();
    gone.reset();
    EXPECT_FALSE(watch);
}

// The watch is taken on the main thread, carried to another and asked there, as queued work does.
TEST(LifetimeTest, WorkPostedFromAnotherThreadRunsOnlyWhileItsReceiverIsThere)
{
    for (const bool endsFirst : {false, true}) {
        SCOPED_TRACE(endsFirst ? "ended before the work runs" : "still there");
        Lifetime receiver;
        bool ran = false;
        std::thread worker([alive = receiver.watch(), &ran] { MainQueue::async(alive, [&ran] { ran = true; }); });
        worker.join();
        if (endsFirst)
            receiver.end();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(ran, !endsFirst);
    }
}
