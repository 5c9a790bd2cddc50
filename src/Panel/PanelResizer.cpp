/*
 * Moves the window to a requested frame, at once or in eased steps. set() decides which: an
 * animated change stores target_ and starts the ticker, whose callback step() brings current_
 * closer until it arrives or the step limit is reached. A set target_ is what marks an animation
 * as running, and cancel() clears it together with the ticker. Calls must come from the main
 * queue, as set() and step() assert.
 */
#include "Panel/PanelResizer.h"

#include "Panel/PreviewDiagnostics.h"
#include "Panel/FrameTicker.h"
#include "Panel/ResizableWindow.h"
#include "Util/MainQueue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

PanelResizer::PanelResizer(ResizableWindow& window, std::unique_ptr<FrameTicker> ticker,
    std::function<bool()> reduceMotion, std::function<void(const QString&)> trace)
    : window_(window), ticker_(std::move(ticker)), reduceMotion_(std::move(reduceMotion)), trace_(std::move(trace))
{
}

PanelResizer::~PanelResizer()
{
    // The ticker's callback captures this, so it must not run once the members are gone.
    stopTicker();
}

std::function<void(const QString&)> PanelResizer::traceWhen(bool on)
{
    // An empty function makes the trace_ checks fail, so no trace text is formatted.
    if (!on)
        return {};
    return [](const QString& line) { PreviewDiagnostics::write(line); };
}

double PanelResizer::easeFactor(double frameDuration)
{
    // The clamp keeps a stalled frame from jumping: 0.5 s counts as 1/30 s and gives k ≈ 0.52,
    // while a 1/60 s frame gives about 0.31.
    const double dt = std::clamp(frameDuration, 1.0 / 240, 1.0 / 30);
    return 1 - std::exp(-dt / tau);
}

double PanelResizer::stepValue(double value, double target, double k)
{
    const double d = target - value;
    const double move = k * d;
    // With k = 0.31, 400 toward 500 moves by 31 to 431. From 498 the move would be 0.62, so one
    // whole point is taken instead; rounding smaller moves would give 0 and stall short of the
    // target. When value equals target, the −1 taken here is undone by the max below.
    const double next = std::abs(move) >= 1 ? value + std::round(move) : value + (d > 0 ? 1 : -1);
    return d > 0 ? std::min(next, target) : std::max(next, target);
}

QString PanelResizer::formatHeight(double height)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, height);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos && text.find("inf") == std::string::npos
        && text.find("nan") == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

void PanelResizer::set(const QRect& frame, bool animated)
{
    Q_ASSERT(MainQueue::isCurrent());
    // A request without animation for the same frame passes this check, ends the animation and
    // jumps to the frame.
    if (animated && target_ && *target_ == frame)
        return; // the running animation already goes there
    const QRect current = window_.windowFrame();
    const bool changed = std::abs(frame.height() - current.height()) > 0.5;
    const bool visible = window_.windowIsVisible();
    const bool reduceMotion = reduceMotion_ && reduceMotion_();
    if (trace_) {
        trace_(QStringLiteral("[resize] %1 → %2, animated %3, changed %4, visible %5, reduce motion %6")
                   .arg(formatHeight(current.height()), formatHeight(frame.height()), flag(animated), flag(changed),
                       flag(visible), flag(reduceMotion)));
    }
    if (animated && changed && visible && !reduceMotion) {
        // Only the height and the top edge are eased; the horizontal part applies now.
        const QRect from = isAnimating() ? current_ : current;
        target_ = frame;
        const QRect horizontal(frame.x(), from.y(), frame.width(), from.height());
        if (horizontal != window_.windowFrame())
            window_.setWindowFrame(horizontal);
        current_ = horizontal;
        if (!ticker_->isRunning()) {
            steps_ = 0;
            ticker_->start([this](double dt) { step(dt); });
        }
        return;
    }
    // Stopped first, so that no later tick moves the window away from the frame applied here.
    cancel();
    if (frame != window_.windowFrame())
        window_.setWindowFrame(frame);
}

void PanelResizer::cancel()
{
    stopTicker();
    target_.reset();
}

void PanelResizer::step(double frameDuration)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (!target_) {
        stopTicker();
        return;
    }
    const QRect target = *target_;
    const double k = easeFactor(frameDuration);
    if (trace_)
        trace_(QStringLiteral("[resize]   %1 → %2").arg(formatHeight(current_.height()), formatHeight(target.height())));
    const bool far = std::abs(target.height() - current_.height()) > 0.5 || std::abs(target.y() - current_.y()) > 0.5;
    // Counts only steps still short of the target: at most 239 are eased, and the 240th lands on
    // the target directly. Retargeting a running ticker does not restart the count.
    if (far && ++steps_ < maximumSteps) {
        const int top = int(stepValue(current_.y(), target.y(), k));
        const int height = int(stepValue(current_.height(), target.height(), k));
        current_ = QRect(target.x(), top, target.width(), height);
        window_.setWindowFrame(current_);
        return;
    }
    current_ = target;
    window_.setWindowFrame(target);
    cancel();
}

void PanelResizer::stopTicker()
{
    if (ticker_ && ticker_->isRunning())
        ticker_->stop();
}
