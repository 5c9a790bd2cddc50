#pragma once

#include <QTimer>
#include <functional>

#include "Panel/FrameTicker.h"

// A frame ticker on a precise timer at the display's refresh rate (on X11 a repaint request is not tied
// to the display's refresh, so a timer stands in for it).
class TimerFrameTicker final : public FrameTicker {
public:
    // `refreshRate` is asked at every start (the window may have moved to another screen); 60 Hz when it
    // answers nothing sensible.
    explicit TimerFrameTicker(std::function<double()> refreshRate);

    void start(std::function<void(double frameDuration)> tick) override;
    void stop() override;
    bool isRunning() const override { return timer_.isActive(); }

private:
    std::function<double()> refreshRate_;
    std::function<void(double)> tick_;
    double frameDuration_ = 1.0 / 60;
    QTimer timer_;
};
