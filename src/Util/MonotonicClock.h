#pragma once

#include <QObject>
#include <functional>
#include <memory>

// A monotonic "now" and deferred blocks on the main thread, for bounded waits (the paster's, the
// preview's delays).
// Tests drive a manual clock instead.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Seconds on a monotonic clock.
    virtual double now() const = 0;
    // Runs `block` on the main thread `seconds` later, only while `guard` exists.
    virtual void after(double seconds, const QObject* guard, std::function<void()> block) = 0;

    // The main event loop's timers.
    static std::shared_ptr<MonotonicClock> mainLoop();
};
