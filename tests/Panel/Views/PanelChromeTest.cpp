/*
 * Paints the panel's surface, shadow, corners, hairline and brand mark into off-screen images and
 * checks them against colours and sizes worked out from the same Appearance. surface() lays a card
 * on a canvas with room for its shadow and returns both, so a test can name pixels relative to the
 * card and read them with at(). Expected colours are blended over the backdrop the canvas was
 * filled with, which is why the two share one desktop colour. Several tests also dump pictures to
 * be looked at.
 */
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Panel/Views/BrandMark.h"
#include "Panel/Views/Hairline.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/PanelShadow.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"
#include "Support/ViewTesting.h"

using ViewTesting::composite;
using ViewTesting::near;

namespace {

const QColor desktop(128, 140, 150); // what lies behind the panel window

// The card starts at the shadow's margins and not at the origin, so the picture is no use for
// probing without this rectangle.
struct Render {
    QImage image;
    QRectF card;
};

Render surface(const Appearance& appearance, bool elevated, double radius = 24, QSizeF size = {580, 300})
{
    // These margins depend on the elevation alone and not on the appearance, so there are pixels
    // to probe around the card even for a look that casts no shadow.
    const QMarginsF m = PanelShadow::margins(elevated);
    Render r{ViewTesting::canvas(QSize(int(size.width() + m.left() + m.right()), int(size.height() + m.top() + m.bottom())),
                 desktop),
        QRectF(QPointF(m.left(), m.top()), size)};
    QPainter p(&r.image);
    paintPanelSurface(p, r.card, radius, elevated, appearance);
    return r;
}

// Truncates to the pixel that holds the point. For a card on whole pixels, y = card.top() is the
// first row inside it and y = card.bottom() the first row below it.
QColor at(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x), int(y));
}

} // namespace

TEST(PanelSurface, FillBorderAndShadowLightAndDark)
{
    for (const Appearance& a : {Appearance::light(), Appearance::dark()}) {
        const char* look = a.isDark ? "dark" : "light";
        for (bool elevated : {false, true}) {
            const Render r = surface(a, elevated);
            // The fill may let the desktop through, so the colour to expect is the blend and not
            // the fill itself.
            const QColor fill = composite(PanelChrome::surfaceFill(a), desktop);
            EXPECT_TRUE(near(at(r.image, r.card.center().x(), r.card.center().y()), fill)) << look;
            // The border is the pixel row just inside the top edge: fill with 7 % of the foreground over it.
            const QColor border = composite(PanelChrome::borderColor(a), fill);
            EXPECT_TRUE(near(at(r.image, r.card.center().x(), r.card.top()), border)) << look;
            // One row further in the plain fill is back, so the border is one pixel thick.
            EXPECT_TRUE(near(at(r.image, r.card.center().x(), r.card.top() + 1), fill)) << look;
            // The shadow darkens below the card, more than beside it, and never inside it.
            const QColor below = at(r.image, r.card.center().x(), r.card.bottom() + 4);
            // Taken 4 pixels outside the card like the one below it, so the comparison is between
            // directions and not between distances.
            const QColor beside = at(r.image, r.card.left() - 4, r.card.top() + 4);
            // The desktop's red is 128, so the pixel below the card must be under 108.
            EXPECT_LT(below.red(), desktop.red() - 20) << look;
            EXPECT_LT(below.red(), beside.red()) << look;
            // Close to the left edge, where a shadow painted under a translucent fill would show
            // as a darker pixel.
            EXPECT_TRUE(near(at(r.image, r.card.left() + 4, r.card.bottom() - 60), fill)) << look;
        }
        ViewTesting::dump(surface(a, false).image, "chrome", QStringLiteral("surface-flat-%1").arg(look));
        ViewTesting::dump(surface(a, true, 28, {680, 420}).image, "chrome", QStringLiteral("surface-elevated-%1").arg(look));
    }
}

TEST(PanelSurface, ElevationDeepensTheShadow)
{
    const Render flat = surface(Appearance::light(), false), raised = surface(Appearance::light(), true);
    // Each probe goes by its own card, because the two renders have different margins and so place
    // the card differently.
    EXPECT_LT(at(raised.image, raised.card.center().x(), raised.card.bottom() + 14).red(),
        at(flat.image, flat.card.center().x(), flat.card.bottom() + 14).red());
    EXPECT_GT(PanelShadow::margins(true).bottom(), PanelShadow::margins(false).bottom());
}

TEST(PanelSurface, WithACompositorThatBlursNothingTheCardIsOpaqueAndKeepsItsShadow)
{
    Appearance a = Appearance::light();
    // Only the blur is missing here. The fill must turn opaque, while the margins and the shadow
    // stay as they are with blur.
    a.blurBehind = false;
    EXPECT_EQ(PanelChrome::surfaceFill(a).alpha(), 255);
    EXPECT_EQ(PanelChrome::surfaceMargins(false, a), PanelShadow::margins(false));
    const Render r = surface(a, false);
    EXPECT_TRUE(near(at(r.image, r.card.center().x(), r.card.center().y()), a.windowBackground));
    EXPECT_LT(at(r.image, r.card.center().x(), r.card.bottom() + 4).red(), desktop.red());
}

TEST(PanelSurface, WithoutACompositorTheCardIsOpaqueAndCastsNoShadow)
{
    Appearance a = Appearance::dark();
    a.compositing = false;
    EXPECT_EQ(PanelChrome::surfaceFill(a).alpha(), 255);
    EXPECT_EQ(PanelChrome::surfaceMargins(false, a), QMarginsF());
    const Render r = surface(a, true);
    EXPECT_TRUE(near(at(r.image, r.card.center().x(), r.card.center().y()), a.windowBackground));
    // Compared exactly and not with near(): the canvas has room below the card, and nothing at all
    // may be painted there.
    EXPECT_EQ(at(r.image, r.card.center().x(), r.card.bottom() + 4), desktop);
}

// Draws the same shadow in two ways, with paint() and as a picture rendered for just this card
// size, and compares their alpha pixel by pixel. Both elevations are tried at one and at two
// device pixels per unit.
TEST(PanelShadow, TheStretchedShadowMatchesOneBlurredAtFullSize)
{
    for (bool elevated : {false, true})
        for (double dpr : {1.0, 2.0}) {
            const QSizeF size(420, 456);
            const QMarginsF m = PanelShadow::margins(elevated);
            const QRectF card(QPointF(m.left(), m.top()), size);
            QImage stretched = ViewTesting::canvas(QSize(int(size.width() + m.left() + m.right()),
                int(size.height() + m.top() + m.bottom())), Qt::transparent, dpr);
            {
                // The inner scope ends the painter before the image's pixels are read.
                QPainter p(&stretched);
                PanelShadow::paint(p, card, 24, elevated);
            }
            // The size without the pixel ratio goes in, since canvas() applies dpr itself; the two
            // images then match pixel for pixel.
            QImage direct = ViewTesting::canvas(stretched.deviceIndependentSize().toSize(), Qt::transparent, dpr);
            {
                QPainter p(&direct);
                // The rendered picture starts m.left() before the card on both axes, so the
                // vertical offset is m.left() as well and not m.top().
                p.drawImage(card.topLeft() - QPointF(m.left(), m.left()), PanelShadow::render(size, 24, elevated, dpr));
            }
            int worst = 0;
            for (int y = 0; y < direct.height(); ++y)
                for (int x = 0; x < direct.width(); ++x)
                    worst = std::max(worst, std::abs(qAlpha(stretched.pixel(x, y)) - qAlpha(direct.pixel(x, y))));
            // The largest difference at any one pixel may be 3 of 255 levels, so a single bad spot
            // fails the test even if the rest agrees.
            EXPECT_LE(worst, 3) << elevated << " at " << dpr;
            // Nothing inside the card's shape.
            EXPECT_EQ(qAlpha(stretched.pixel(int(card.center().x() * dpr), int((card.bottom() - 2) * dpr))), 0);
        }
}

TEST(RoundedShape, ContinuousCornersFitTheRectAndShrinkOnSmallRects)
{
    const QRectF rect(10, 20, 580, 300);
    const QPainterPath path = RoundedShape::continuousRoundedRect(rect, 24);
    EXPECT_NEAR(path.boundingRect().left(), rect.left(), 1e-6);
    EXPECT_NEAR(path.boundingRect().bottom(), rect.bottom(), 1e-6);
    EXPECT_TRUE(path.contains(rect.center()));
    EXPECT_FALSE(path.contains(rect.topLeft() + QPointF(2, 2)));
    // The corner starts easing in 1.528665 × r from the corner.
    EXPECT_TRUE(path.contains(QPointF(rect.left() + 24 * 1.6, rect.top() + 0.2)));
    // Two corners must fit along the shorter side, each taking 1.528665 × r. With a side of 30
    // that leaves r = 30 / 3.05733, about 9.81, in place of 24. The large rect needs about 73.4 of
    // its 300 and keeps the full radius.
    EXPECT_NEAR(RoundedShape::effectiveRadius(QRectF(0, 0, 40, 30), 24), 30 / (2 * 1.528665), 1e-9);
    EXPECT_EQ(RoundedShape::effectiveRadius(rect, 24), 24);
}

TEST(Hairline, TakesTheOfferedLengthAndOnePixel)
{
    // The length comes from the offered rect along the line's direction, and the other extent is
    // ignored: 580 × 10 gives 580 × 1.
    EXPECT_EQ(Hairline{Qt::Horizontal}.frame(QRectF(0, 50, 580, 10)).size(), QSizeF(580, 1));
    EXPECT_EQ(Hairline{Qt::Vertical}.frame(QRectF(5, 0, 20, 50)).size(), QSizeF(1, 50));

    const Appearance a = Appearance::light();
    QImage image = ViewTesting::canvas(QSize(100, 10), Qt::white);
    QPainter p(&image);
    paintHairline(p, QRectF(0, 4, 100, 6), Hairline{}, a);
    p.end();
    // The offered rect is 6 high from y = 4, but the line takes row 4 alone and leaves row 5 pure
    // white.
    EXPECT_TRUE(near(image.pixelColor(50, 4), composite(a.separator, Qt::white)));
    EXPECT_EQ(image.pixelColor(50, 5), QColor(Qt::white));
}

TEST(BrandMark, KeepsItsAspectAndTakesNoSpaceWithoutItsResource)
{
    const BrandMark mark{17};
    const QSizeF size = mark.size();
    EXPECT_EQ(size.height(), 17);
    EXPECT_GT(size.width(), 5);
    EXPECT_LT(size.width(), 17);

    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.svg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // This file exists and opens but is not well-formed SVG, which is another way to fail than the
    // path that leads nowhere.
    broken.write("<svg this is not");
    broken.close();
    const Appearance a = Appearance::dark();
    for (const BrandMark& m : {mark, BrandMark{17, ":/no/such/mark.svg"}, BrandMark{17, broken.fileName()}}) {
        QImage image = ViewTesting::canvas(QSize(40, 40), Qt::transparent);
        QPainter p(&image);
        paintBrandMark(p, QRectF(0, 0, 40, 40), m, Qt::white);
        p.end();
        const bool present = !m.size().isEmpty();
        // Ink must appear exactly when the mark claims a size, so that layout and painting agree
        // on whether it is there.
        EXPECT_EQ(ViewTesting::inkPixels(image) > 0, present) << m.resource.toStdString();
        if (!present) {
            // isEmpty() is already true when one side is zero; a mark without its picture must
            // give up both.
            EXPECT_EQ(m.size(), QSizeF(0, 0));
        }
    }
    EXPECT_NEAR(brandMarkColor(a).alphaF(), 0.12, 0.005);

    for (const Appearance& look : {Appearance::light(), Appearance::dark()}) {
        QImage sheet = ViewTesting::canvas(QSize(170, 60), look.windowBackground, 2.0);
        QPainter p(&sheet);
        double x = 8;
        for (double height : {14.0, 17.0, 44.0}) {
            const double width = BrandMark{height}.size().width();
            // Marks are centred on y = 30, so a height of 44 starts at 8. The last one, in the
            // brand mark's own colour, is placed at 8 for the same reason.
            paintBrandMark(p, QRectF(x, 30 - height / 2, width, height), BrandMark{height}, look.foreground);
            x += width + 16;
        }
        paintBrandMark(p, QRectF(x, 8, BrandMark{44}.size().width(), 44), BrandMark{44}, brandMarkColor(look));
        p.end();
        ViewTesting::dump(sheet, "chrome", QStringLiteral("brand-mark-%1").arg(look.isDark ? "dark" : "light"));
    }
}

TEST(PanelCaption, IsElevenPixelsRegularSecondary)
{
    ViewTesting::PinnedFonts fonts;
    EXPECT_EQ(panelCaptionFont().pixelSize(), 11);
    EXPECT_EQ(panelCaptionFont().weight(), QFont::Normal);
    EXPECT_EQ(panelCaptionColor(Appearance::light()), Appearance::light().level(Appearance::Level::Secondary));
}
