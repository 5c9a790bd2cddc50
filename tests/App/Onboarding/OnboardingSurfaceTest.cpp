#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "App/Onboarding/OnboardingSurface.h"
#include "Platform/Appearance.h"

namespace {

QImage surface(const Appearance& appearance)
{
    QImage image(560, 566, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    OnboardingSurface::paint(painter, QRectF(0, 0, 560, 566), appearance);
    OnboardingSurface::paintBorder(painter, QRectF(0, 0, 560, 566), appearance);
    return image;
}

} // namespace

TEST(OnboardingSurfaceTest, WindowColourWithABlueWashAtTheTopAndClearCorners)
{
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        SCOPED_TRACE(appearance.isDark ? "dark" : "light");
        const QImage image = surface(appearance);
        // Outside the rounded corner nothing is drawn.
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
        // The card is opaque.
        EXPECT_EQ(qAlpha(image.pixel(280, 300)), 255);
        // The wash tints the top towards blue; the bottom is the plain window colour.
        const QColor top = image.pixelColor(168, 24);
        const QColor bottom = image.pixelColor(280, 550);
        const QColor window = appearance.windowBackground;
        EXPECT_GT(top.blue() - top.red(), window.blue() - window.red() + 8);
        EXPECT_NEAR(bottom.red(), window.red(), 3);
        EXPECT_NEAR(bottom.blue(), window.blue(), 3);
    }
}
