/*
 * Checks the fonts handed out for interface and monospaced text, and the wording of key labels.
 * Each row asks for both fonts with the same size and weight; QFontInfo then tells which family
 * was really matched, not just requested.
 */
#include <QFontInfo>
#include <gtest/gtest.h>

#include "Platform/Fonts.h"
#include "Platform/KeyGlyphs.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

TEST(Fonts, PixelSizesWeightsAndPinnedFamilies)
{
    // Has to outlive the loop: the family names expected below hold for the pinned fonts, not for
    // whatever the machine has configured.
    ViewTesting::PinnedFonts pinned;
    const struct { double pixels; Fonts::Weight weight; QFont::Weight qt; } table[] = {
        {11, Fonts::Weight::Regular, QFont::Normal},
        {11, Fonts::Weight::Medium, QFont::Medium},
        {17, Fonts::Weight::Semibold, QFont::DemiBold},
        {13.4, Fonts::Weight::Bold, QFont::Bold},
    };
    for (const auto& r : table) {
        const QFont ui = Fonts::ui(r.pixels, r.weight);
        // Pixel sizes are whole numbers in QFont, so a fractional request is rounded: 13.4 gives
        // 13.
        EXPECT_EQ(ui.pixelSize(), int(std::lround(r.pixels)));
        EXPECT_EQ(ui.weight(), r.qt);
        EXPECT_EQ(QFontInfo(ui).family(), "DejaVu Sans");
        const QFont mono = Fonts::monospace(r.pixels, r.weight);
        EXPECT_EQ(mono.pixelSize(), int(std::lround(r.pixels)));
        EXPECT_EQ(QFontInfo(mono).family(), "DejaVu Sans Mono");
        EXPECT_TRUE(QFontInfo(mono).fixedPitch());
    }
}

TEST(KeyGlyphs, TheCommandKeyIsCtrl)
{
    EXPECT_EQ(KeyGlyphs::command("Y"), "Ctrl+Y");
    EXPECT_EQ(KeyGlyphs::commandNumber(3), "Ctrl+3");
    // The suffix brings its own leading space, so it can be appended directly to a tooltip's text.
    EXPECT_EQ(KeyGlyphs::tooltipSuffix("O"), " (Ctrl+O)");
    EXPECT_EQ(KeyGlyphs::space, "Space");
    EXPECT_EQ(KeyGlyphs::left, QString::fromUtf8("←"));
    EXPECT_EQ(KeyGlyphs::right, QString::fromUtf8("→"));
    EXPECT_EQ(KeyGlyphs::upDown, QString::fromUtf8("↑↓"));
    EXPECT_EQ(KeyGlyphs::returnKey, QString::fromUtf8("↵"));
}
