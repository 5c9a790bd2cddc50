/*
 * Stamps a window's frames by filtering its update requests: start asks for the first, and each
 * one that arrives records the clock and asks for the next. The stamps gather in one vector until
 * a report uses them up.
 */
#include "Panel/FrameMonitor.h"

#include <QEvent>
#include <chrono>

#include "Panel/BenchmarkRun.h"

FrameMonitor::FrameMonitor(std::function<double()> clock, QObject* parent)
    : QObject(parent)
    , clock_(clock ? std::move(clock) : [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    })
{
}

void FrameMonitor::start(QWindow* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    window->requestUpdate();
}

bool FrameMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::UpdateRequest) {
        frameTimes_.push_back(clock_());
        // The next frame is asked for at once, so every frame the window could draw is stamped.
        window_->requestUpdate();
    }
    // The base class answers false, so the window still receives the request and draws.
    return QObject::eventFilter(watched, event);
}

void FrameMonitor::report(bool expanded, std::optional<ItemKind> kind, const std::function<void(const QString&)>& write)
{
    if (const std::optional<QString> line = morphLine(frameTimes_, expanded, kind))
        write(*line);
    // Cleared even when no line came out, so leftover stamps do not count towards the next report.
    frameTimes_.clear();
}
