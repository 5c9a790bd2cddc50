#pragma once

#include <QObject>
#include <functional>
#include <memory>

// Time for the paster's bounded waits: a monotonic "now" and deferred blocks on the main thread.
// Tests drive a manual clock instead.
class PasteClock {
public:
    virtual ~PasteClock() = default;
    // Seconds on a monotonic clock.
    virtual double now() const = 0;
    // Runs `block` on the main thread `seconds` later, only while `guard` exists.
    virtual void after(double seconds, const QObject* guard, std::function<void()> block) = 0;

    // The main event loop's timers.
    static std::shared_ptr<PasteClock> mainLoop();
};
