/*
 * Covers two pieces of onboarding art: keycaps built from a shortcut and a shrunken portrait of
 * the panel. Labels, delays and sizes come from static functions and are checked as plain numbers.
 * Widgets are then built with an Appearance whose reduceMotion decides whether their parts arrive
 * over time or at once. The portraits draw on one list of samples, and the pixel test relies on
 * its second item being the selected row.
 */
#include <gtest/gtest.h>

#include "App/Onboarding/Keycap.h"
#include "App/Onboarding/PanelPortrait.h"
#include "App/Onboarding/SummonArt.h"
#include "Support/QtPrinters.h"

TEST(SummonArtTest, OneKeyPerPartOfTheDisplayedShortcutLandingSeventyMillisecondsApart)
{
    // Key i lands at 0.18 + 0.07 × i seconds, so the last of two keys lands at 0.25, of three at
    // 0.32 and of five at 0.46.
    const struct {
        const char* name;
        Shortcut shortcut;
        QStringList labels;
        double lastLanding;
    } cases[] = {
        {"default", Shortcut::defaultShortcut(), {"Super", "Shift", "V"}, 0.32},
        {"Ctrl Alt Space", Shortcut{49, Shortcut::control | Shortcut::option}, {"Ctrl", "Alt", "Space"}, 0.32},
        {"all four and F12", Shortcut{111, Shortcut::command | Shortcut::control | Shortcut::option | Shortcut::shift},
         {"Super", "Ctrl", "Alt", "Shift", "F12"}, 0.46},
        {"keypad plus stays whole", Shortcut{69, Shortcut::command}, {"Super", "+"}, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The labels must not come from a plain split at plus signs: a shortcut on the plus key
        // would then lose its last label.
        const QStringList labels = SummonArt::keycapLabels(c.shortcut);
        EXPECT_EQ(labels, c.labels);
        EXPECT_DOUBLE_EQ(Keycap::landingDelay(0), 0.18);
        EXPECT_NEAR(Keycap::landingDelay(int(labels.size()) - 1), c.lastLanding, 1e-9);
    }
}

TEST(SummonArtTest, KeysAreAtLeastSquareAndWideEnoughForTheirLabels)
{
    // A single narrow letter gets exactly the minimum width, which equals the key's side.
    EXPECT_EQ(Keycap::widthFor(QStringLiteral("V")), Keycap::side);
    EXPECT_GT(Keycap::widthFor(QStringLiteral("Shift")), Keycap::side);
}

TEST(SummonArtTest, PressingBeforeTheKeysLandLandsThemPressed)
{
    SummonArt art(Shortcut::defaultShortcut(), false, Appearance::light());
    ASSERT_EQ(art.keycaps().size(), 3);
    // This art is never shown, so its keys have not started to land. The press is recorded on the
    // art without marking the first key as landed.
    art.setPressed(true);
    EXPECT_TRUE(art.pressed());
    EXPECT_FALSE(art.keycaps()[0]->landed());
    Appearance still = Appearance::light();
    still.reduceMotion = true;
    SummonArt reduced(Shortcut::defaultShortcut(), false, still);
    reduced.resize(560, 250);
    // With reduced motion the landing must be complete as soon as show() returns, as no event loop
    // runs before the check.
    reduced.show();
    for (const Keycap* key : reduced.keycaps())
        EXPECT_EQ(key->landing(), 1.0) << key->label().toStdString(); // all there at once
}

TEST(PanelPortraitTest, SizesBeforeAndAfterShrinking)
{
    EXPECT_EQ(PanelPortrait::naturalSize(false), QSizeF(580, 205));
    EXPECT_EQ(PanelPortrait::naturalSize(true), QSizeF(1016, 205));
    const QSizeF summon = PanelPortrait::scaledSize(false, 0.42);
    // The natural size times the scale, 580 × 0.42 and 205 × 0.42, with no rounding to whole
    // pixels.
    EXPECT_NEAR(summon.width(), 243.6, 1e-9);
    EXPECT_NEAR(summon.height(), 86.1, 1e-9);
    const QSizeF preview = PanelPortrait::scaledSize(true, 0.44);
    EXPECT_NEAR(preview.width(), 447.04, 1e-9);
    EXPECT_NEAR(preview.height(), 90.2, 1e-9);
}

TEST(PanelPortraitTest, SamplesAreMadeOnceWithTheSecondOneTheInvoice)
{
    const QList<ClipItem>& first = PanelPortrait::items();
    ASSERT_EQ(first.size(), 4);
    // Compares addresses, not contents: each call must return the same list, so the samples keep
    // their ids and times from one portrait to the next.
    EXPECT_EQ(&first, &PanelPortrait::items());
    EXPECT_EQ(first[0].kind, ItemKind::link);
    EXPECT_EQ(first[1].title, QStringLiteral("Invoice #2043"));
    EXPECT_EQ(first[2].kind, ItemKind::code);
    EXPECT_EQ(first[3].text, QStringLiteral("#1688F2"));
    EXPECT_FALSE(first[3].source.appName.has_value());
    for (const ClipItem& item : first) {
        EXPECT_EQ(item.id.size(), 36);
        EXPECT_EQ(item.createdAt, item.updatedAt);
        EXPECT_FALSE(item.isSaved);
    }
}

TEST(PanelPortraitTest, ThePreviewCardArrivesOnlyWhenAskedAndAtOnceUnlessAnimated)
{
    // The card is there at first only if it is asked for and either animation is off or motion is
    // reduced.
    const struct {
        bool showsPreview;
        bool animated;
        bool reduceMotion;
        bool shownAtFirst;
    } cases[] = {
        {false, false, false, false}, {false, true, false, false}, {true, false, false, true},
        {true, true, false, false},   {true, true, true, true},
    };
    for (const auto& c : cases) {
        Appearance appearance = Appearance::light();
        appearance.reduceMotion = c.reduceMotion;
        PanelPortrait portrait(c.showsPreview, 0.44, c.animated, appearance);
        portrait.resize(portrait.sizeHint());
        portrait.show();
        EXPECT_EQ(portrait.previewShown(), c.shownAtFirst)
            << c.showsPreview << c.animated << c.reduceMotion;
        EXPECT_TRUE(portrait.testAttribute(Qt::WA_TransparentForMouseEvents));
        // Finishing the entrance completes a card that was asked for, but must not bring one into
        // a portrait built without it.
        portrait.finishEntrance();
        EXPECT_EQ(portrait.previewShown(), c.showsPreview);
    }
}

TEST(PanelPortraitTest, TheSelectedInvoiceRowIsDrawnInTheSelectionColour)
{
    const Appearance appearance = Appearance::light();
    // At scale 1.0 the natural measurements below can be used as image pixels without conversion.
    PanelPortrait portrait(false, 1.0, false, appearance);
    portrait.resize(portrait.sizeHint());
    portrait.show();
    const QImage image = portrait.grab().toImage();
    // Row 1 (the second) lies 50 + 1 + 5 + 36 points below the card's top; the card is centred.
    const QSizeF natural = PanelPortrait::naturalSize(false);
    const QPointF cardTop((image.width() - natural.width()) / 2, (image.height() - natural.height()) / 2);
    // Down from the card's top, 56 reaches the first row, 36 skips it and 18 goes to the middle of
    // the next: y 110 for the selected row, against 74 for the one above it.
    const QColor selected = image.pixelColor((cardTop + QPointF(300, 56 + 36 + 18)).toPoint());
    const QColor other = image.pixelColor((cardTop + QPointF(300, 56 + 18)).toPoint());
    const QColor accent = appearance.selectedContentBackground;
    EXPECT_NEAR(selected.blue(), accent.blue(), 25);
    // The selected row must be clearly blue and the other nearly neutral, so a portrait that
    // tinted both rows would fail.
    EXPECT_GT(selected.blue() - selected.red(), 80);
    EXPECT_LT(std::abs(other.blue() - other.red()), 30);
}
