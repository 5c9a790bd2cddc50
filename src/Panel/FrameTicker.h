#pragma once

#include <functional>

// Calls back once per display frame with the duration of the coming frame in seconds, from `start` until
// `stop`. The panel's frame animator runs on one; tests tick by hand.
class FrameTicker {
public:
    virtual ~FrameTicker() = default;
    virtual void start(std::function<void(double frameDuration)> tick) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};
