#include "Support/ManualClock.h"

void ManualClock::after(double seconds, const QObject* guard, std::function<void()> block)
{
    queue_.emplace(now_ + seconds, Entry{guard, guard != nullptr, std::move(block)});
}

void ManualClock::at(double time, std::function<void()> block)
{
    queue_.emplace(time, Entry{nullptr, false, std::move(block)});
}

void ManualClock::advance(double seconds)
{
    const double end = now_ + seconds;
    // Compare with a small tolerance: sums of 0.01 steps do not land exactly on a decimal boundary.
    while (!queue_.empty() && queue_.begin()->first <= end + 1e-9) {
        auto node = queue_.extract(queue_.begin());
        now_ = std::max(now_.load(), node.key());
        if (!node.mapped().guarded || node.mapped().guard)
            node.mapped().block();
    }
    now_ = end;
}
