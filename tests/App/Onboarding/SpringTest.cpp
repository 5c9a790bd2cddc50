/*
 * Tests the spring curve as a function of time, then the animation that plays it towards a target.
 * The curve is sampled over a table of springs; the animation is moved by setCurrentTime(), so no
 * test waits for real time. The two halves meet in settleTime(), which sets the animation's
 * length: a curve not yet at rest by then would end in a visible jump.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "App/Onboarding/Motion.h"
#include "App/Onboarding/SpringAnimation.h"

namespace {

struct SpringCase {
    const char* name;
    Spring spring;
    bool overshoots;
};

const SpringCase springCases[] = {
    {"page", Motion::page(), true},
    {"entrance", Motion::entrance(), true},
    {"state", Motion::state(), true},
    {"critical", Spring{0.35, 1.0}, false},
    {"critical slow", Spring{0.62, 1.0}, false},
    {"overdamped", Spring{0.4, 1.4}, false},
};

// Finds the highest value over three seconds in steps of a millisecond. That covers the whole
// movement, since the test requires these springs to settle in under two.
double peak(const Spring& spring)
{
    double highest = 0;
    for (double t = 0; t < 3; t += 0.001)
        highest = std::max(highest, spring.value(t));
    return highest;
}

} // namespace

TEST(SpringTest, StartsAtZeroSettlesAtOneAndOvershootsOnlyBelowCriticalDamping)
{
    for (const SpringCase& c : springCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spring.value(0), 0.0);
        EXPECT_EQ(c.spring.value(-1), 0.0);
        const double settle = c.spring.settleTime();
        EXPECT_GT(settle, 0.05);
        EXPECT_LT(settle, 2.0);
        // One sample at the settle time would not do: a swinging spring may just be crossing 1
        // there, so the curve must stay close for two more seconds.
        for (double t = settle; t < settle + 2; t += 0.01)
            EXPECT_NEAR(c.spring.value(t), 1.0, 0.001) << "t " << t;
        if (c.overshoots)
            EXPECT_GT(peak(c.spring), 1.001);
        else
            EXPECT_LE(peak(c.spring), 1.0);
    }
}

TEST(SpringTest, MotionSpringsHaveTheirResponsesAndDamping)
{
    EXPECT_EQ(Motion::page(), (Spring{0.45, 0.86}));
    EXPECT_EQ(Motion::entrance(), (Spring{0.5, 0.82}));
    EXPECT_EQ(Motion::state(), (Spring{0.35, 0.7}));
    // Within a millisecond or two of the envelope estimate 6.9 / (damping × 2π / response).
    EXPECT_NEAR(Motion::page().settleTime(), 0.58, 0.05);
    // The estimate gives 6.9 × 0.5 / (0.82 × 2π), about 0.67, here and 6.9 × 0.35 / (0.7 × 2π),
    // about 0.55, for the next.
    EXPECT_NEAR(Motion::entrance().settleTime(), 0.67, 0.05);
    EXPECT_NEAR(Motion::state().settleTime(), 0.55, 0.05);
}

TEST(SpringTest, AnimationEndsExactlyOnItsTargetAfterItsDelay)
{
    SpringAnimation animation;
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);
    animation.animateTo(1, Motion::state(), 0.1);
    // The delay is part of the duration: 0.1 plus about 0.55 seconds makes some 650 ms, rounded up
    // so that the end never falls before the spring has settled.
    EXPECT_EQ(animation.duration(), int(std::ceil((0.1 + Motion::state().settleTime()) * 1000)));
    animation.setCurrentTime(50); // still inside the delay
    EXPECT_EQ(animation.value(), 0.0);
    animation.setCurrentTime(animation.duration());
    // The comparison is exact although a spring only approaches its target, so the last step has
    // to yield the target itself.
    EXPECT_EQ(animation.value(), 1.0);
    EXPECT_EQ(finished.count(), 1);
}

TEST(SpringTest, RetargetingStartsFromTheCurrentValueAndInstantJumps)
{
    SpringAnimation animation;
    animation.animateTo(1, Motion::state());
    animation.setCurrentTime(60);
    const double midway = animation.value();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    animation.animateTo(0, Motion::state());
    animation.setCurrentTime(0);
    EXPECT_EQ(animation.value(), midway);
    animation.setCurrentTime(animation.duration());
    EXPECT_EQ(animation.value(), 0.0);

    // The spy is created after the earlier runs, so only the instant jump is counted. That jump
    // ignores the 0.3 second delay and finishes inside animateTo().
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);
    animation.animateTo(1, Motion::entrance(), 0.3, true);
    EXPECT_EQ(animation.value(), 1.0);
    EXPECT_EQ(finished.count(), 1);
}
