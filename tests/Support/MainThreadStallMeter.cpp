/*
 * Times the gaps between ticks of a 10 ms timer, so an event loop that is never blocked reads
 * about 10, not 0.
 */
#include "Support/MainThreadStallMeter.h"

#include <algorithm>

MainThreadStallMeter::MainThreadStallMeter()
{
    timer_.setInterval(10);
    timer_.setTimerType(Qt::PreciseTimer);
    // restart() returns the time since the last tick and zeroes the clock in one call, so a 250 ms
    // block is noted as roughly 250.
    QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
    clock_.start();
    timer_.start();
}

qint64 MainThreadStallMeter::longestMilliseconds() const
{
    return std::max(longest_, clock_.elapsed());
}

void MainThreadStallMeter::restart()
{
    longest_ = 0;
    clock_.restart();
}
