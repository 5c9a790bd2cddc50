/*
 * Tests the animated change of the panel's height without a real window or clock. The first tests
 * check the arithmetic of one step: a frame time gives a factor, and the factor gives the next
 * height. The others call set on a resizer that writes to FakeWindow and is driven by
 * ManualTicker, so time passes only when a test ticks. An animation is running from an animated
 * set until the target is reached, an instant set arrives or cancel is called.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "Panel/FrameTicker.h"
#include "Panel/PanelResizer.h"
#include "Panel/ResizableWindow.h"
#include "Support/QtPrinters.h"

namespace {

class FakeWindow final : public ResizableWindow {
public:
    QRect frame{100, 100, 644, 232};
    bool visible = true;
    std::vector<QRect> frames; // every frame set, in order

    QRect windowFrame() const override { return frame; }
    void setWindowFrame(const QRect& f) override
    {
        frame = f;
        frames.push_back(f);
    }
    bool windowIsVisible() const override { return visible; }
};

// Ticks only when the test says so.
class ManualTicker final : public FrameTicker {
public:
    std::function<void(double)> tick;
    int starts = 0;
    void start(std::function<void(double)> t) override
    {
        tick = std::move(t);
        ++starts;
    }
    void stop() override { tick = nullptr; }
    bool isRunning() const override { return bool(tick); }
    // Ticks until the animation stops; the number of steps.
    int runOut(double dt, int limit = 1000)
    {
        int n = 0;
        while (tick && n < limit) {
            // The last step stops the ticker from inside this call, which clears the tick member.
            // Calling a copy keeps the function alive until it returns.
            auto t = tick;
            t(dt);
            ++n;
        }
        return n;
    }
};

class PanelResizerTest : public ::testing::Test {
protected:
    FakeWindow window;
    // The resizer's unique_ptr owns the ticker, and this pointer only lets the tests reach it. The
    // resizer is declared last because it uses the members above, so it is also destroyed before
    // them.
    ManualTicker* ticker = new ManualTicker;
    bool reduceMotion = false;
    QStringList trace;
    PanelResizer resizer{window, std::unique_ptr<FrameTicker>(ticker), [this] { return reduceMotion; },
        [this](const QString& line) { trace << line; }};
};

} // namespace

TEST(PanelResizerMath, EaseFactor)
{
    // The factors fit 1 − exp(−dt / 0.045), with dt held between 1/240 and 1/30 of a second. At
    // 1/60 that is 1 − exp(−0.370) = 0.3095, the factor used in the tables below.
    const struct { double dt, k; } table[] = {
        {1.0 / 240, 0.0884351970916758},
        {1.0 / 1000, 0.0884351970916758}, // faster displays are held at 240 Hz
        {1.0 / 30, 0.5232393713310302},
        {1.0 / 5, 0.5232393713310302},    // slower ones at 30 Hz
        {0, 0.0884351970916758},
    };
    for (const auto& row : table)
        EXPECT_NEAR(PanelResizer::easeFactor(row.dt), row.k, 1e-15) << row.dt;
    EXPECT_NEAR(PanelResizer::easeFactor(1.0 / 60), 0.3095, 1e-4);
}

TEST(PanelResizerMath, StepValue)
{
    // A step is (target − value) × k, rounded to whole points, at least one point and never past
    // the target. Without the minimum, 455 → 456 would give 0.3095, round to 0 and never arrive.
    const struct { double value, target, k, expected; } table[] = {
        {232, 456, 0.3095, 301},  // 69.328 rounds to 69
        {456, 232, 0.3095, 387},  // −69.328 rounds to −69
        {0, 10, 0.25, 3},         // 2.5 rounds away from zero
        {10, 0, 0.25, 7},         // −2.5 too
        {455, 456, 0.3095, 456},  // less than a point: one point
        {456, 455, 0.3095, 455},
        {455.7, 456, 0.3095, 456}, // one point would pass the target
        {456, 456, 0.3095, 456},   // nowhere to go
        {0, 100, 1.5, 100},        // never past the target
    };
    for (const auto& row : table)
        EXPECT_EQ(PanelResizer::stepValue(row.value, row.target, row.k), row.expected)
            << row.value << " → " << row.target;
}

TEST(PanelResizerMath, TraceHeights)
{
    EXPECT_EQ(PanelResizer::formatHeight(520), "520.0");
    EXPECT_EQ(PanelResizer::formatHeight(456), "456.0");
    EXPECT_EQ(PanelResizer::formatHeight(456.5), "456.5");
    EXPECT_EQ(PanelResizer::formatHeight(0.1), "0.1");
}

TEST_F(PanelResizerTest, AnAnimationNeverOvershootsAndEndsExactlyOnTarget)
{
    // The step limits also catch an animation that stalls, since runOut gives up after 1000 ticks.
    // From 300 to 302 the heights are 301 and 302: 0.62 rounds to 1, then 0.31 is raised to 1.
    const struct { int from, to; double dt; int maxSteps; } table[] = {
        {232, 456, 1.0 / 60, 16},
        {232, 456, 1.0 / 240, 45},
        {456, 232, 1.0 / 60, 16},
        {232, 900, 1.0 / 30, 16},
        {300, 302, 1.0 / 60, 3},
    };
    for (const auto& row : table) {
        // Written directly to the field, so the starting frame is not recorded among the frames
        // checked below.
        window.frame = QRect(100, 100, 644, row.from);
        window.frames.clear();
        const QRect target(100, 100, 644, row.to);
        resizer.set(target, true);
        ASSERT_TRUE(resizer.isAnimating());
        const int steps = ticker->runOut(row.dt);
        EXPECT_LE(steps, row.maxSteps) << row.from << " → " << row.to;
        EXPECT_FALSE(resizer.isAnimating());
        EXPECT_EQ(window.frame, target);
        int previous = row.from;
        for (const QRect& f : window.frames) {
            // Monotonic toward the target, whole points, the top edge fixed.
            if (row.to > row.from)
                EXPECT_TRUE(f.height() >= previous && f.height() <= row.to) << f.height();
            else
                EXPECT_TRUE(f.height() <= previous && f.height() >= row.to) << f.height();
            EXPECT_EQ(f.top(), 100);
            previous = f.height();
        }
    }
}

TEST_F(PanelResizerTest, TheSameTargetIsIgnoredWhileAnimating)
{
    const QRect target(100, 100, 644, 456);
    resizer.set(target, true);
    ticker->tick(1.0 / 60);
    const QRect midway = window.frame;
    const int lines = trace.size();
    resizer.set(target, true);
    EXPECT_EQ(ticker->starts, 1);
    EXPECT_EQ(trace.size(), lines) << "no trace line for an ignored request";
    EXPECT_EQ(window.frame, midway);
    ticker->runOut(1.0 / 60);
    // After the end, an instant move elsewhere and an animated request back animate again.
    resizer.set(QRect(100, 100, 644, 232), false);
    EXPECT_FALSE(resizer.isAnimating());
    // The target is the one reached before, yet it must not be ignored now: a repeat is dropped
    // only while its animation is running.
    resizer.set(target, true);
    EXPECT_TRUE(resizer.isAnimating());
    EXPECT_EQ(ticker->starts, 2);
}

TEST_F(PanelResizerTest, InstantCasesApplyAtOnceAndStopARunningAnimation)
{
    const struct {
        const char* label;
        bool visible, reduceMotion;
        QRect frame;
    } table[] = {
        {"hidden", false, false, {100, 100, 644, 456}},
        {"reduce motion", true, true, {100, 100, 644, 456}},
        {"half a point", true, false, {100, 100, 644, 300}},
        {"a pure move", true, false, {300, 50, 644, 300}},
    };
    // Each row first starts a real animation toward 500, so the instant request has something to
    // stop.
    for (const auto& row : table) {
        window.frame = QRect(100, 100, 644, 300);
        window.visible = true;
        reduceMotion = false;
        resizer.set(QRect(100, 100, 644, 500), true);
        ticker->tick(1.0 / 60);
        ASSERT_TRUE(resizer.isAnimating()) << row.label;
        // The tick moved the height to 362 (200 × 0.3095 rounds to 62). Back at 300, the last two
        // rows ask for the current height and leave nothing to animate.
        window.frame = QRect(100, 100, 644, 300);
        window.visible = row.visible;
        reduceMotion = row.reduceMotion;
        resizer.set(row.frame, true);
        EXPECT_FALSE(resizer.isAnimating()) << row.label;
        EXPECT_FALSE(ticker->isRunning()) << row.label;
        EXPECT_EQ(window.frame, row.frame) << row.label;
    }
}

TEST_F(PanelResizerTest, XAndWidthApplyAtOnceOnlyTheHeightIsAnimated)
{
    window.frame = QRect(398, 133, 644, 320);
    resizer.set(QRect(300, 133, 1080, 520), true);
    // Checked before the first tick: the new x and width are already there, while the height is
    // still the old 320.
    EXPECT_EQ(window.frame, QRect(300, 133, 1080, 320));
    ticker->tick(1.0 / 60);
    EXPECT_EQ(window.frame.x(), 300);
    EXPECT_EQ(window.frame.width(), 1080);
    EXPECT_GT(window.frame.height(), 320);
    EXPECT_LT(window.frame.height(), 520);
}

TEST_F(PanelResizerTest, CancelKeepsTheIntermediateFrame)
{
    resizer.set(QRect(100, 100, 644, 456), true);
    ticker->tick(1.0 / 60);
    ticker->tick(1.0 / 60);
    // Two ticks lead from 232 to 301 and then to 349, so cancel has a height well short of the
    // target to keep.
    const QRect midway = window.frame;
    resizer.cancel();
    EXPECT_FALSE(resizer.isAnimating());
    EXPECT_FALSE(ticker->isRunning());
    EXPECT_EQ(window.frame, midway);
    EXPECT_NE(midway.height(), 456);
}

TEST_F(PanelResizerTest, TheResizeTrace)
{
    window.frame = QRect(100, 100, 644, 520);
    resizer.set(QRect(100, 100, 644, 456), true);
    ticker->tick(1.0 / 60);
    window.visible = false;
    // This is the target already being animated to, but an instant request for it is carried out
    // and traced, not ignored.
    resizer.set(QRect(100, 100, 644, 456), false);
    ASSERT_GE(trace.size(), 3);
    EXPECT_EQ(trace[0], "[resize] 520.0 → 456.0, animated true, changed true, visible true, reduce motion false");
    EXPECT_EQ(trace[1], "[resize]   520.0 → 456.0");
    // The line starts from the height the window has now, not from where the animation began: 64 ×
    // 0.3095 rounds to 20, and 520 − 20 = 500.
    EXPECT_TRUE(trace[2].startsWith("[resize] 500.0 → 456.0, animated false, changed true, visible false"))
        << trace[2].toStdString();
}
