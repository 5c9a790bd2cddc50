/*
 * Checks how text is read as a colour, in hex or in rgb notation, and how the result becomes a
 * QColor. Channels are fractions of 255 and may exceed 1 until that conversion, which clamps them.
 */
#include <gtest/gtest.h>

#include "Panel/Views/Color.h"

TEST(Color, ReadsHexAndFunctionalNotations)
{
    const double orangeG = 128.0 / 255;
    // In the rgb forms, runs of digits and dots count as the numbers and what lies between them is
    // skipped, so -10 reads as 10 and 50% as 50. A run that is no number, such as 1.2.3, is
    // dropped and the next ones move up. Three numbers are needed, a fourth is the opacity, capped
    // at 1, and a fifth is ignored.
    const struct { const char* text; std::optional<Color> expected; } table[] = {
        {"#FF8000", Color{1, orangeG, 0, 1}},
        {"ff8000", Color{1, orangeG, 0, 1}},
        {" #ff8000\n", Color{1, orangeG, 0, 1}},
        {"#FF800080", Color{1, orangeG, 0, 128.0 / 255}},
        {"#F80", std::nullopt},
        {"#FF80", std::nullopt},
        {"#FF8000F", std::nullopt},
        {"#GG8000", std::nullopt},
        {"green", std::nullopt},
        {"0x1234", std::nullopt},
        {"+FF800", std::nullopt},
        {"##FF8000", std::nullopt},
        {"", std::nullopt},
        {"hsl(30, 100%, 50%)", std::nullopt},
        {"rgb(255, 128, 0)", Color{1, orangeG, 0, 1}},
        {"RGBA(255,128,0,0.5)", Color{1, orangeG, 0, 0.5}},
        {"rgba(255,128,0,50%)", Color{1, orangeG, 0, 1}},
        {"rgb(300,0,0)", Color{300.0 / 255, 0, 0, 1}},
        {"rgb(1,2)", std::nullopt},
        {"rgb(1,2,3,0.4,9)", Color{1.0 / 255, 2.0 / 255, 3.0 / 255, 0.4}},
        {"rgb(-10, 5, 5, 5)", Color{10.0 / 255, 5.0 / 255, 5.0 / 255, 1}},
        {"rgb(1.2.3,4,5,6)", Color{4.0 / 255, 5.0 / 255, 6.0 / 255, 1}},
        {"rgb(., 1, 2, 3)", Color{1.0 / 255, 2.0 / 255, 3.0 / 255, 1}},
    };
    for (const auto& r : table) {
        const std::optional<Color> got = Color::fromHex(QString::fromUtf8(r.text));
        // Stops the test on a mismatch, so `r.expected` is not read below when it is empty.
        ASSERT_EQ(got.has_value(), r.expected.has_value()) << r.text;
        if (!got)
            continue;
        EXPECT_NEAR(got->red, r.expected->red, 1e-9) << r.text;
        EXPECT_NEAR(got->green, r.expected->green, 1e-9) << r.text;
        EXPECT_NEAR(got->blue, r.expected->blue, 1e-9) << r.text;
        EXPECT_NEAR(got->opacity, r.expected->opacity, 1e-9) << r.text;
    }
}

TEST(Color, HugeNumbersAreSkippedAndQColorClamps)
{
    // 400 nines read as infinity: that piece is skipped like any other that is not a number.
    const QString huge = "rgb(" + QString(400, '9') + ", 1, 2, 3)";
    const std::optional<Color> c = Color::fromHex(huge);
    ASSERT_TRUE(c);
    // With the first piece gone, 1, 2 and 3 become red, green and blue.
    EXPECT_NEAR(c->red, 1.0 / 255, 1e-9);

    // 300 / 255 is about 1.18 and ends at 255.
    EXPECT_EQ(Color::fromHex(u"rgb(300,0,0)")->toQColor(), QColor(255, 0, 0));
    EXPECT_EQ(Color::fromHex(u"#00FF00")->toQColor(), QColor(0, 255, 0));
    EXPECT_EQ(Color::fromHex(u"#FF800080")->toQColor().alpha(), 128);
}
