#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QWidget>

#include "App/Onboarding/EntranceEffect.h"
#include "App/Onboarding/Staggered.h"

TEST(StaggeredTest, EachPartStartsFiftyFiveMillisecondsAfterThePreviousOne)
{
    const struct {
        int index;
        double delay;
    } cases[] = {{0, 0.0}, {1, 0.055}, {2, 0.11}, {3, 0.165}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Staggered::delay(c.index), c.delay) << c.index;
}

TEST(StaggeredTest, APartEntersOnceWhenFirstShown)
{
    QWidget part;
    part.resize(100, 20);
    auto* staggered = new Staggered(&part, 2, false);
    EXPECT_FALSE(staggered->shown());
    EXPECT_EQ(staggered->progress(), 0.0);
    part.show();
    EXPECT_TRUE(staggered->shown());
    part.hide();
    part.show(); // staying parts keep their state: no second entrance
    EXPECT_TRUE(staggered->shown());
    staggered->finish();
    EXPECT_EQ(staggered->progress(), 1.0);
}

namespace {

// A white canvas with a black bar 100 × 20 at the top, drawn through an entrance at half way.
QImage barHalfWayIn(bool reduceMotion)
{
    QWidget canvas;
    canvas.setAutoFillBackground(true);
    canvas.setPalette(QPalette(Qt::white));
    canvas.resize(100, 60);
    auto* bar = new QWidget(&canvas);
    bar->setAutoFillBackground(true);
    bar->setPalette(QPalette(Qt::black));
    bar->setGeometry(0, 0, 100, 20);
    auto* effect = new EntranceEffect(reduceMotion);
    bar->setGraphicsEffect(effect);
    effect->setProgress(0.5);
    return canvas.grab().toImage();
}

} // namespace

TEST(StaggeredTest, HalfWayInAPartIsHalfFadedAndLoweredUnlessMotionIsReduced)
{
    const QImage moving = barHalfWayIn(false);
    const QImage still = barHalfWayIn(true);
    // Lowered by half of 14 points: the bar now covers y 7 to 27.
    EXPECT_GT(qGray(moving.pixel(50, 2)), 200);
    EXPECT_NEAR(qGray(moving.pixel(50, 18)), 128, 30);
    EXPECT_NEAR(qGray(moving.pixel(50, 24)), 128, 30);
    // Reduce Motion: in place, only faded.
    EXPECT_NEAR(qGray(still.pixel(50, 2)), 128, 30);
    EXPECT_GT(qGray(still.pixel(50, 24)), 250);
}
