#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The main thread's longest stall while the meter lives: a 10 ms timer notes the widest gap between its
// ticks (and the time since the last tick, so a stall still going on when it is read counts too).
// Make it on the thread whose event loop is measured and spin that loop while the work runs.
class MainThreadStallMeter {
public:
    MainThreadStallMeter();
    qint64 longestMilliseconds() const;
    void restart();

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};
