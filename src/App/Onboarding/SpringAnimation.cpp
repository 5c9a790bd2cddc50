/*
 * Drives value_ along a spring on Qt's animation clock; both entry points stop the current run
 * first, and animateTo keeps value_ as its new start.
 */
#include "App/Onboarding/SpringAnimation.h"

#include <cmath>

SpringAnimation::SpringAnimation(QObject* parent) : QAbstractAnimation(parent) {}

void SpringAnimation::animateTo(double to, const Spring& spring, double delaySeconds, bool instant)
{
    stop();
    spring_ = spring;
    settle_ = instant ? 0 : spring.settleTime();
    delay_ = instant ? 0 : std::max(delaySeconds, 0.0);
    from_ = value_;
    to_ = to;
    if (instant) {
        setValue(to);
        Q_EMIT finished();
        return;
    }
    start();
}

void SpringAnimation::setValue(double value)
{
    stop();
    from_ = to_ = value;
    if (value_ == value)
        return;
    value_ = value;
    Q_EMIT valueChanged(value_);
}

int SpringAnimation::duration() const
{
    return int(std::ceil((delay_ + settle_) * 1000));
}

void SpringAnimation::updateCurrentTime(int currentTime)
{
    const double elapsed = currentTime / 1000.0 - delay_;
    // During the delay elapsed is not positive, so the spring yields 0 and the value stays at
    // from_. The last step uses to_ itself, not the spring's near miss.
    const double next = currentTime >= duration() ? to_ : from_ + (to_ - from_) * spring_.value(elapsed);
    if (next == value_)
        return;
    value_ = next;
    Q_EMIT valueChanged(value_);
}
