/*
 * Checks what a result row shows and where: its trailing mark, title, title font and the
 * rectangles for highlight and glyph. Each ResultRow is a plain value built from an item, the
 * selected flag, an optional shortcut number and the preview state, and is queried without
 * painting anything.
 */
#include <QFontInfo>
#include <gtest/gtest.h>

#include "Panel/Views/ResultRow.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

TEST(ResultRow, TrailingTitleAndFont)
{
    // QFontInfo reports the font actually matched, not the one requested, so the fixed-pitch
    // checks below depend on which fonts are in use.
    ViewTesting::PinnedFonts fonts;
    using Kind = ResultRow::Trailing::Kind;
    ClipItem text;
    text.id = ClipItem::makeID();
    text.text = "first line\nsecond";
    const struct { bool selected; std::optional<int> shortcut; bool previewOpen; ResultRow::Trailing expected; } table[] = {
        {true, 3, false, {Kind::chevronRight, {}}},
        {true, 3, true, {Kind::chevronLeft, {}}}, // the selected row never shows its number
        {false, 3, true, {Kind::shortcut, "Ctrl+3"}},
        {false, std::nullopt, false, {}},
    };
    for (const auto& r : table)
        EXPECT_EQ((ResultRow{text, r.selected, r.shortcut, r.previewOpen}.trailing()), r.expected);

    EXPECT_EQ((ResultRow{text, false, std::nullopt, false}.title()), "first line");
    EXPECT_FALSE(QFontInfo(ResultRow{text, false, std::nullopt, false}.titleFont()).fixedPitch());
    ClipItem code = text;
    code.kind = ItemKind::code;
    EXPECT_TRUE(QFontInfo(ResultRow{code, false, std::nullopt, false}.titleFont()).fixedPitch());
    ClipItem link;
    link.kind = ItemKind::link;
    link.text = "https://a.example/x";
    link.source.url = "https://page.example/";
    link.title = "A page";
    EXPECT_EQ((ResultRow{link, false, std::nullopt, false}.title()), "https://a.example/x");

    // The highlight is inset by 10 on both sides, 580 - 2 × 10 = 560, and the glyph starts 10
    // further in, at 20. Both keep the row's own top and height.
    const QRectF row(0, 40, 580, 36);
    EXPECT_EQ(ResultRow::highlightRect(row), QRectF(10, 40, 560, 36));
    EXPECT_EQ(ResultRow::glyphRect(row), QRectF(20, 40, 20, 36));
}
