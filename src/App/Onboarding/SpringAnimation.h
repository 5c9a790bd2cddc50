#pragma once

#include "App/Onboarding/Spring.h"

#include <QAbstractAnimation>

// Moves one number from `from` to `to` along a spring, after an optional delay, and reports every step
// through valueChanged. Retargeting while it runs starts a new spring from the current value, so a state
// that flips mid-way turns round smoothly. Ends exactly on `to`. Main thread only.
class SpringAnimation final : public QAbstractAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(QObject* parent = nullptr);

    // Starts towards `to` from the current value; with `instant` (Reduce Motion or a caller that wants no
    // animation) the value jumps at once and finished() follows.
    void animateTo(double to, const Spring& spring, double delaySeconds = 0, bool instant = false);
    // Jumps without animating and without a finished() signal.
    void setValue(double value);

    double value() const { return value_; }
    double target() const { return to_; }
    int duration() const override;

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void updateCurrentTime(int currentTime) override;

private:
    Spring spring_;
    double settle_ = 0; // the spring's settle time, worked out once per start
    double delay_ = 0;
    double from_ = 0;
    double to_ = 0;
    double value_ = 0;
};
