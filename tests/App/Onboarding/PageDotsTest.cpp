/*
 * Checks the page dots at three levels: the text for assistive technology, the geometry and the
 * painted pixels. The static functions take plain numbers and need no widget; the drawing test
 * then samples the grabbed image at the rectangles dotRects() returns, which ties the painting to
 * the layout.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/PageDots.h"

TEST(PageDotsTest, AccessibleNameCountsFromOne)
{
    const struct {
        int current;
        int count;
        const char* expected;
    } cases[] = {{0, 5, "Step 1 of 5"}, {4, 5, "Step 5 of 5"}, {2, 3, "Step 3 of 3"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PageDots::accessibleText(c.current, c.count), QString::fromLatin1(c.expected));
        // The constructor takes the count first, accessibleText() the current page first.
        PageDots dots(c.count, c.current, Appearance::light());
        EXPECT_EQ(dots.accessibleName(), QString::fromLatin1(c.expected));
    }
    PageDots dots(5, 0, Appearance::light());
    dots.setCurrent(3);
    EXPECT_EQ(dots.accessibleName(), QStringLiteral("Step 4 of 5"));
}

TEST(PageDotsTest, OnlyTheCurrentDotIsWideAndOutOfRangeLeavesAllSmall)
{
    const QList<QRectF> onSecond = PageDots::dotRects(5, 1);
    ASSERT_EQ(onSecond.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(onSecond[i].width(), i == 1 ? 18.0 : 6.0) << i;
        EXPECT_EQ(onSecond[i].height(), 6.0);
    }
    // With small dots of 6, a wide one of 18 and gaps of 7, the second dot starts at 13 and the
    // third at 38.
    EXPECT_EQ(onSecond[1].left(), 6.0 + 7.0);
    EXPECT_EQ(onSecond[2].left(), 6.0 + 7.0 + 18.0 + 7.0);
    for (double outside : {-1.0, 5.0, 9.0})
        for (const QRectF& dot : PageDots::dotRects(5, outside))
            EXPECT_EQ(dot.width(), 6.0) << outside;
    EXPECT_TRUE(PageDots::dotRects(0, 0).isEmpty());
}

TEST(PageDotsTest, TheCurrentDotIsDrawnInTheAccentColour)
{
    const Appearance appearance = Appearance::light();
    PageDots dots(5, 2, appearance);
    // The image has the widget's size, so the widget gets its hint first and dotRects() can then
    // be used as image coordinates.
    dots.resize(dots.sizeHint());
    const QImage image = dots.grab().toImage();
    const QList<QRectF> rects = PageDots::dotRects(5, 2);
    const QColor wide = image.pixelColor(rects[2].center().toPoint());
    const QColor accent = OnboardingColors::accent(appearance);
    EXPECT_NEAR(wide.red(), accent.red(), 3);
    EXPECT_NEAR(wide.blue(), accent.blue(), 3);
    EXPECT_GT(wide.alpha(), 240);
    // The others are grey: the foreground at the tertiary level over the window.
    const QColor small = image.pixelColor(rects[0].center().toPoint());
    // Red close to blue means no tint, and a lightness more than 20 below the window's keeps the
    // dot visible.
    EXPECT_LT(std::abs(small.blue() - small.red()), 12);
    EXPECT_LT(small.lightness(), appearance.windowBackground.lightness() - 20);
    PageDots none(0, 0, appearance);
    EXPECT_EQ(none.sizeHint().width(), 0);
}
