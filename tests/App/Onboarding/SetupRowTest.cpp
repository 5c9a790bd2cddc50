/*
 * Checks a setup row's layout through its size hint and text width, and its done state through
 * grabbed pixels. The hinted width stays at 420, so longer text has to add height and an accessory
 * has to narrow the text. No row is shown, as grab() also renders a hidden widget.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "App/Onboarding/OnboardingButton.h"
#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/SetupRow.h"

TEST(SetupRowTest, ALongDetailMakesTheRowTallerNeverWider)
{
    const Appearance appearance = Appearance::light();
    SetupRow shortRow(QStringLiteral("power"), QStringLiteral("Open Tavrix at login"), QStringLiteral("Short."),
                      false, appearance);
    QString longText;
    for (int i = 0; i < 12; ++i)
        longText += QStringLiteral("A clipboard you have to remember to launch is one you stop using. ");
    SetupRow longRow(QStringLiteral("power"), QStringLiteral("Open Tavrix at login"), longText, false, appearance);
    EXPECT_EQ(shortRow.sizeHint().width(), 420);
    EXPECT_EQ(longRow.sizeHint().width(), 420);
    EXPECT_GT(longRow.sizeHint().height(), shortRow.sizeHint().height() * 3);

    // An accessory takes room from the text, not from the tile.
    const double textAlone = shortRow.textWidth();
    shortRow.setAccessory(new OnboardingButton(QStringLiteral("Allow…"), OnboardingButton::Style::small, appearance));
    EXPECT_LT(shortRow.textWidth(), textAlone - 30);
    EXPECT_EQ(shortRow.sizeHint().width(), 420);
}

TEST(SetupRowTest, ADoneRowShowsAGreenCheckInPlaceOfItsSymbol)
{
    const Appearance appearance = Appearance::light();
    SetupRow row(QStringLiteral("command"), QStringLiteral("Let Tavrix paste for you"), QStringLiteral("Detail"),
                 false, appearance);
    row.resize(row.sizeHint());
    // Counts pixels in the leftmost 40 columns whose green exceeds both red and blue by more than
    // 60: (40, 180, 80) counts, while a grey or white pixel cannot.
    auto greenIn = [&](const QImage& image) {
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 40; ++x) {
                const QColor c = image.pixelColor(x, y);
                green += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
            }
        return green;
    };
    // A count of zero beforehand shows that the symbol has no such green, so the pixels found
    // after setDone() belong to the check.
    EXPECT_EQ(greenIn(row.grab().toImage()), 0);
    row.setDone(true);
    EXPECT_GT(greenIn(row.grab().toImage()), 10);
}
