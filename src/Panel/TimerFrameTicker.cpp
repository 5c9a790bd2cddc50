/*
 * Calls a tick at the display's rate, passing the nominal frame length rather than the measured
 * time.
 */
#include "Panel/TimerFrameTicker.h"

#include <cmath>

TimerFrameTicker::TimerFrameTicker(std::function<double()> refreshRate) : refreshRate_(std::move(refreshRate))
{
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A copy: the tick may stop the ticker, which drops `tick_`.
        if (auto tick = tick_)
            tick(frameDuration_);
    });
}

void TimerFrameTicker::start(std::function<void(double)> tick)
{
    tick_ = std::move(tick);
    double rate = refreshRate_ ? refreshRate_() : 60.0;
    // Written as a negation so that NaN, which fails both comparisons, also falls back to 60.
    if (!(rate >= 1 && rate <= 1000))
        rate = 60;
    frameDuration_ = 1.0 / rate;
    timer_.start(int(std::lround(1000.0 / rate)));
}

void TimerFrameTicker::stop()
{
    timer_.stop();
    tick_ = nullptr;
}
