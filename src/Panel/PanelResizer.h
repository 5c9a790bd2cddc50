#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FrameTicker;
class ResizableWindow;

// Moves the panel window's frame: height changes (with the top edge that goes with them) are eased on the
// display's refresh with an exponential ease of time constant 0.045 s; everything else, and every change
// while the window is hidden or under Reduce Motion, applies at once. Main thread only.
class PanelResizer {
public:
    static constexpr double tau = 0.045;
    static constexpr int maximumSteps = 240; // an animation always ends, whatever the window manager does

    // `window` must outlive the resizer. `trace`, when set, receives the "[resize]" lines.
    PanelResizer(ResizableWindow& window, std::unique_ptr<FrameTicker> ticker, std::function<bool()> reduceMotion,
        std::function<void(const QString&)> trace = {});
    ~PanelResizer();

    // The window's trace for --trace-resize: the diagnostics line writer when `on`, else nothing.
    static std::function<void(const QString&)> traceWhen(bool on);

    void set(const QRect& frame, bool animated);
    // Stops a running animation; the window stays where the last step put it.
    void cancel();
    // One animation step, for a frame of `frameDuration` seconds (the ticker's callback).
    void step(double frameDuration);

    bool isAnimating() const { return target_.has_value(); }
    const std::optional<QRect>& target() const { return target_; }

    // 1 − e^(−dt/τ), with dt held within 1/240 … 1/30 s.
    static double easeFactor(double frameDuration);
    // One step of `value` toward `target`: k·d rounded half away from zero when that is at least one
    // point, else one point toward the target; never past it.
    static double stepValue(double value, double target, double k);
    // A height as the trace prints it: the shortest text that reads back exactly, with a fractional part.
    static QString formatHeight(double height);

private:
    void stopTicker();

    ResizableWindow& window_;
    std::unique_ptr<FrameTicker> ticker_;
    std::function<bool()> reduceMotion_;
    std::function<void(const QString&)> trace_;
    std::optional<QRect> target_;
    QRect current_; // the frame the animation last set, not what the window manager made of it
    int steps_ = 0;
};
