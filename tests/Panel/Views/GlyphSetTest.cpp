/*
 * Draws the named symbols into small images and judges them by counting inked pixels: that each
 * one appears, stays inside its square, grows heavier with its weight and takes the colour given.
 * An unknown name must leave the image blank and be logged a single time. The last test checks
 * nothing and writes sheets to be judged by eye.
 */
#include <QPainter>
#include <QUuid>
#include <gtest/gtest.h>

#include "Panel/Views/GlyphSet.h"
#include "Support/LogCapture.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

namespace {

// Every symbol the panel, the settings and the onboarding draw.
const QStringList requiredNames = {
    "text.alignleft", "chevron.left.forwardslash.chevron.right", "link", "photo", "doc", "app", "app.dashed",
    "magnifyingglass", "chevron.right", "chevron.left", "chevron.down", "info", "doc.on.clipboard",
    "gearshape.fill", "clock.fill", "hand.raised.fill", "checkmark.circle.fill", "exclamationmark.triangle.fill",
    "lock.fill", "hand.point.up.left", "command", "power", "wifi", "battery.100", "switch.2",
};

// The frame is 48 × 48 in the painter's units at each density, so one rectangle serves for all of
// them.
QImage drawn(const QString& name, double size, GlyphWeight weight, const QColor& colour, double dpr = 1.0)
{
    QImage image = ViewTesting::canvas(QSize(48, 48), Qt::transparent, dpr);
    QPainter p(&image);
    paintGlyph(p, QRectF(0, 0, 48, 48), name, size, weight, colour);
    return image;
}

} // namespace

TEST(GlyphSet, EveryNameLoadsAndDrawsAtItsSizesAndWeights)
{
    // With the check of each name below, the equal count also shows that no glyph exists beyond
    // this list.
    EXPECT_EQ(glyphNames().size(), requiredNames.size());
    const GlyphWeight weights[] = {GlyphWeight::Thin, GlyphWeight::Regular, GlyphWeight::Medium, GlyphWeight::Semibold};
    for (const QString& name : requiredNames) {
        EXPECT_TRUE(glyphExists(name)) << name.toStdString();
        for (double size : {10.0, 11.0, 12.0, 13.0, 15.0, 18.0, 42.0})
            for (GlyphWeight weight : weights) {
                const QImage image = drawn(name, size, weight, Qt::black);
                const int ink = ViewTesting::inkPixels(image);
                // Two percent of the square is a low bar that catches an empty or almost empty
                // glyph: more than 2 pixels at size 10, more than 35 at size 42.
                EXPECT_GT(ink, int(size * size * 0.02)) << name.toStdString() << " at " << size;
                // The square is centred in the frame and stays inside it.
                const QRect box = QRect(0, 0, 48, 48).adjusted(int(24 - size / 2) - 1, int(24 - size / 2) - 1,
                    -int(24 - size / 2) + 1, -int(24 - size / 2) + 1);
                const QImage inside = image.copy(box);
                // The same count in the box and in the whole image means that nothing was drawn
                // outside.
                EXPECT_EQ(ViewTesting::inkPixels(inside), ink) << name.toStdString() << " at " << size;
            }
    }
}

TEST(GlyphSet, HeavierWeightsInkMore)
{
    for (const QString& name : {QString("text.alignleft"), QString("chevron.right"), QString("app")}) {
        const int thin = ViewTesting::inkPixels(drawn(name, 42, GlyphWeight::Thin, Qt::black));
        const int regular = ViewTesting::inkPixels(drawn(name, 42, GlyphWeight::Regular, Qt::black));
        const int semibold = ViewTesting::inkPixels(drawn(name, 42, GlyphWeight::Semibold, Qt::black));
        EXPECT_LT(thin, regular) << name.toStdString();
        EXPECT_LT(regular, semibold) << name.toStdString();
    }
}

TEST(GlyphSet, IsDrawnInTheColourGivenAtAnyDensity)
{
    // Half transparent on purpose: where strokes overlapped and were painted twice, the alpha
    // would rise from 140 to about 203 and the comparison would fail.
    const QColor colour(200, 40, 10, 140);
    for (double dpr : {1.0, 2.0}) {
        const QImage image = drawn("app", 42, GlyphWeight::Semibold, colour, dpr).convertToFormat(QImage::Format_ARGB32);
        // Edge pixels are only partly covered, so the most opaque pixel is the one that shows the
        // full colour. If nothing is drawn, this stays transparent and the check fails.
        QColor strongest(0, 0, 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = image.pixelColor(x, y);
        EXPECT_TRUE(ViewTesting::near(strongest, colour)) << dpr;
    }
}

TEST(GlyphSet, AnUnknownNameDrawsNothingAndIsLoggedOnce)
{
    // A name of its own for every run: each unknown name is logged once per process.
    const QString name = "no.such.symbol." + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Has to exist before the first lookup, as that is the one that logs.
    LogCapture log("app.tavrix.ui");
    EXPECT_FALSE(glyphExists(name));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ViewTesting::inkPixels(drawn(name, 13, GlyphWeight::Regular, Qt::black)), 0);
    // One lookup and three paintings, but a single line.
    EXPECT_EQ(log.lines().filter(name).size(), 1) << log.lines().join("\n").toStdString();
}

TEST(GlyphSet, SheetForPeopleToLookAt)
{
    const double cell = 40;
    const int columns = 5;
    for (bool dark : {false, true}) {
        const QColor background = dark ? QColor(40, 40, 44) : QColor(246, 246, 246);
        const QColor ink = dark ? QColor(240, 240, 240) : QColor(20, 20, 20);
        // Each symbol takes four cells: one at 13, one at 11 and two for the large one at 36. The
        // row count rounds up, so a last row that is not full still fits; 25 names in 5 columns
        // need (25 + 4) / 5 = 5 rows, a sheet of 800 × 200.
        QImage sheet = ViewTesting::canvas(QSize(int(cell * columns * 4), int(cell * ((requiredNames.size() + columns - 1) / columns))),
            background, 2.0);
        QPainter p(&sheet);
        for (qsizetype i = 0; i < requiredNames.size(); ++i) {
            const double x = double(i % columns) * cell * 4, y = double(i / columns) * cell;
            paintGlyph(p, QRectF(x, y, cell, cell), requiredNames[i], 13, GlyphWeight::Regular, ink);
            paintGlyph(p, QRectF(x + cell, y, cell, cell), requiredNames[i], 11, GlyphWeight::Semibold, ink);
            paintGlyph(p, QRectF(x + 2 * cell, y, 2 * cell, cell), requiredNames[i], 36, GlyphWeight::Thin, ink);
        }
        // Ends the painting before the image is handed on, while `p` itself is still in scope.
        p.end();
        ViewTesting::dump(sheet, "glyphs", dark ? "glyphs-dark" : "glyphs-light");
    }
}
