/*
 * Provides one clock for the whole process, created at the first request. Its time counts from
 * that creation, so only the difference between two readings has a meaning; deferred blocks go
 * through MainQueue.
 */
#include "Util/MonotonicClock.h"

#include "Util/MainQueue.h"

#include <QElapsedTimer>

namespace {

class MainLoopClock final : public MonotonicClock {
public:
    MainLoopClock() { timer_.start(); }
    double now() const override { return double(timer_.nsecsElapsed()) / 1e9; }
    void after(double seconds, const QObject* guard, std::function<void()> block) override
    {
        MainQueue::after(seconds, guard, std::move(block));
    }

private:
    QElapsedTimer timer_;
};

} // namespace

std::shared_ptr<MonotonicClock> MonotonicClock::mainLoop()
{
    static const std::shared_ptr<MonotonicClock> clock = std::make_shared<MainLoopClock>();
    return clock;
}
