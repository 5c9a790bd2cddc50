#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Store/LibraryRecovery.h"

// Holds a repair at its first copying step, on the thread that reports it, until the test releases it:
// what the test does meanwhile surely happens while the repair is under way, and cannot wait for its
// end. A hold never released ends after a minute (a hang, not a speed goal), and says so.
class RepairHold {
public:
    // To hand to LibraryRecovery::open.
    LibraryRecovery::Progress progress()
    {
        return [this](LibraryRecovery::Step step, qint64) {
            if (step == LibraryRecovery::Step::started)
                startedAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
            if (step != LibraryRecovery::Step::copying || held_.exchange(true))
                return;
            heldOnMain_ = std::this_thread::get_id() == mainThread_;
            releasedInTime_ = released_.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        };
    }

    // Turns the main thread's event loop until the repair is held; false when it never was in a minute.
    bool awaitHeld()
    {
        QElapsedTimer clock;
        clock.start();
        while (!held_ && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return held_;
    }
    void release() { release_.set_value(); }

    bool heldOnMainThread() const { return heldOnMain_; }
    // The hold ended because the test released it, not after the minute.
    bool releasedInTime() const { return releasedInTime_; }
    // Since the repair reported its start; the repair's own length once it has ended.
    qint64 repairMilliseconds() const
    {
        using namespace std::chrono;
        const steady_clock::time_point started{steady_clock::duration(startedAt_.load())};
        return startedAt_ < 0 ? 0 : duration_cast<milliseconds>(steady_clock::now() - started).count();
    }

private:
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> held_{false};
    std::atomic<bool> heldOnMain_{false};
    std::atomic<bool> releasedInTime_{false};
    std::atomic<std::chrono::steady_clock::rep> startedAt_{-1};
};
