#pragma once

#include "Util/MonotonicClock.h"

#include <QPointer>
#include <atomic>
#include <map>

// A MonotonicClock that moves only when the test says so; due blocks run in time order, those scheduled
// while advancing included. Its time may be read on any thread.
class ManualClock final : public MonotonicClock {
public:
    double now() const override { return now_; }
    void after(double seconds, const QObject* guard, std::function<void()> block) override;

    // Moves time forward by `seconds`, running every block that falls due on the way.
    void advance(double seconds);
    // Runs `block` when the clock reaches `time` (absolute, in this clock's seconds).
    void at(double time, std::function<void()> block);
    size_t pending() const { return queue_.size(); }

private:
    struct Entry {
        QPointer<const QObject> guard;
        bool guarded;
        std::function<void()> block;
    };
    std::atomic<double> now_{100.0};
    std::multimap<double, Entry> queue_;
};
