/*
 * Pins the panel's layout arithmetic: list and window heights, the rectangle of the expanded card,
 * the height of a link card and whether expanding an item is worthwhile. Text height is asked of a
 * `TextMeasurer`, so most tests pass a fake with fixed character and line sizes and can demand
 * exact numbers. Small builders make the clip items. The last test uses the system's measurer and
 * therefore checks relations and results that don't depend on a font.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "Panel/PanelMetrics.h"

using namespace PanelMetrics;

namespace {

// Every character 10 wide, every line 16 high (20 for the title font): exact numbers without real fonts.
class FakeMeasurer : public TextMeasurer {
public:
    double height(const QString& text, double width, const Font& font, double spacing) const override
    {
        int lines = 0;
        // Each paragraph wraps on its own, and the minimum of one counts an empty paragraph as a
        // line. At width 680, 69 characters need 690 and so take two lines.
        for (const QString& para : text.split('\n'))
            lines += std::max(1, int(std::ceil(para.size() * 10.0 / width)));
        // Spacing falls between lines, not after the last: two lines of 16 with spacing 3 give 35.
        return lines * lineHeight(font) + (lines - 1) * spacing;
    }
    double lineHeight(const Font& font) const override { return font.pixelSize > 13 ? 20 : 16; }
};

ClipItem item(ItemKind kind, const QString& text = {})
{
    ClipItem i;
    i.id = ClipItem::makeID();
    i.kind = kind;
    // A null string leaves `text` unset, which differs from setting it to an empty string.
    if (!text.isNull())
        i.text = text;
    return i;
}

// Sizes are metadata strings, so a row can hold text that is no number; a null pointer leaves the
// key out altogether.
ClipItem image(ItemKind kind, const char* w, const char* h)
{
    ClipItem i = item(kind);
    if (w)
        i.metadata["width"] = w;
    if (h)
        i.metadata["height"] = h;
    return i;
}

ClipItem link(const char* aspect, bool thumbnail = true)
{
    ClipItem i = item(ItemKind::link, "https://a.example/x");
    // The path is a plain string here; no image is created for it.
    if (thumbnail)
        i.thumbnailPath = "Thumbnails/x.png";
    if (aspect)
        i.metadata["imageAspect"] = aspect;
    return i;
}

const FakeMeasurer fake;

} // namespace

TEST(PanelMetrics, ListAndWindowHeights)
{
    // The list heights fit 10 + 24 per header + 36 per row, held between 154 and 378. One header
    // and four rows give 10 + 24 + 144 = 178.
    const struct {
        int headers, rows;
        double list, card, area, closedWindowH, openWindowH;
    } table[] = {
        {0, 0, 154, 205, 154, 269, 520},
        {1, 1, 154, 232, 154, 296, 520},   // 70 raised to 154
        {1, 4, 178, 256, 178, 320, 520},
        {2, 8, 346, 424, 346, 488, 520},
        {2, 10, 378, 456, 378, 520, 520},  // 418 lowered to 378
        {3, 20, 378, 456, 378, 520, 520},
    };
    for (const auto& r : table) {
        const bool has = r.rows > 0;
        const double list = listHeight(r.headers, r.rows);
        const double card = listCardHeight(list, has);
        EXPECT_EQ(list, r.list) << r.rows;
        EXPECT_EQ(card, r.card) << r.rows;
        EXPECT_EQ(listAreaHeight(card, has), r.area) << r.rows;
        // The card is the list area plus 51, and plus a footer of 27 when there are results: 154 +
        // 51 + 27 = 232.
        EXPECT_EQ(listAreaHeight(card, has) + 51 + (has ? 27 : 0), card);
        EXPECT_EQ(panelHeight(card, false), card);
        // An open side card is 456 high, so the panel can't be lower than that. The window adds 64
        // for its margins, hence 520.
        EXPECT_EQ(panelHeight(card, true), std::max(card, 456.0));
        EXPECT_EQ(windowSize(card, false), QSizeF(644, r.closedWindowH)) << r.rows;
        EXPECT_EQ(windowSize(card, true), QSizeF(1080, r.openWindowH)) << r.rows;
    }
    // A frozen 256 card with no results left: the list area takes the footer's 27 back.
    EXPECT_EQ(listAreaHeight(256, false), 205);
    EXPECT_EQ(sideCardRect, QRectF(596, 0, 420, 456));
}

TEST(PanelMetrics, ExpandedRectangles)
{
    const QSizeF list(580, 256);
    // The screen is given relative to the list card's top left corner, so its origin is negative.
    const QRectF screen(-300, -200, 1400, 900);
    const struct {
        const char* label;
        ClipItem item;
        QRectF expected;
    } table[] = {
        {"colour", item(ItemKind::color, "#FF8800"), {-40, -130, 660, 516}},
        {"4000x3000 screenshot is height-bound", image(ItemKind::screenshot, "4000", "3000"), {-234, -200, 1048, 900}},
        {"100x50 image is never enlarged", image(ItemKind::image, "100", "50"), {-40, -100, 660, 456}},
        {"image without size takes 4:3", image(ItemKind::image, nullptr, nullptr), {-234, -200, 1048, 900}},
        {"unparsable size counts as 0", image(ItemKind::image, "12px", "9"), {-234, -200, 1048, 900}},
        {"file", item(ItemKind::file), {-40, -100, 660, 456}},
        {"app", item(ItemKind::app), {-40, -100, 660, 456}},
        // 720 wide for a line feed; two lines of 16 with 3 between, 35 rounded up + 8 + 144.
        {"short text with a line feed", item(ItemKind::text, "a\nb"), {-70, -100, 720, 456}},
        {"text above 4,000 bytes takes the room height", item(ItemKind::text, QString(4001, 'x')), {-70, -200, 720, 900}},
        {"code takes the room width up to 1016", item(ItemKind::code, "x"), {-218, -100, 1016, 456}},
    };
    // The card is centred on the list card, then pushed inside the screen. A 660 by 456 card
    // starts at (580 - 660) / 2 = -40 and (256 - 456) / 2 = -100; one 900 high would start at -322
    // and is moved to -200.
    for (const auto& r : table)
        EXPECT_EQ(expandedPreviewRect(r.item, list, screen, fake), r.expected) << r.label;

    // Natural image size and card size of the 4:3 screenshot.
    EXPECT_EQ(expandedContentSize(image(ItemKind::screenshot, "4000", "3000"), {1400, 900}, fake), QSizeF(1048, 900));
    // An image card adds 40 to the width and 144 to the height, here 140 by 194. The minimum of
    // 660 by 456 is applied later, in `expandedPreviewRect`.
    EXPECT_EQ(expandedContentSize(image(ItemKind::image, "100", "50"), {1400, 900}, fake), QSizeF(140, 194));
    // A usable screen smaller than the minimum: the card keeps the minimum size and ends at the screen's
    // right and bottom edges.
    EXPECT_EQ(expandedPreviewRect(item(ItemKind::color), list, QRectF(100, 50, 400, 300), fake),
        QRectF(-160, -106, 660, 456));
}

TEST(PanelMetrics, LinkHeights)
{
    // Title: displayTitle "a.example"? No domain here, so the address: 19 characters, one line of 20.
    // Description absent: 10. Fixed: 26 + 16 + 144.
    const double fixed = 20 + 10 + 26 + 16 + 144;
    EXPECT_EQ(linkHeight(link(nullptr, false), 680, fake), 22 + fixed);
    // Compared with a tolerance because 680 / 1.91 has no exact binary value.
    EXPECT_NEAR(linkHeight(link(nullptr), 680, fake), 680 / 1.91 + 38 + fixed, 1e-9);
    EXPECT_NEAR(linkHeight(link("0"), 680, fake), 680 / 1.91 + 38 + fixed, 1e-9); // non-positive: absent
    EXPECT_NEAR(linkHeight(link("-2"), 680, fake), 680 / 1.91 + 38 + fixed, 1e-9);
    EXPECT_NEAR(linkHeight(link("abc"), 680, fake), 680 / 1.91 + 38 + fixed, 1e-9);
    // The banner's height is the width divided by the aspect: 680 / 10 = 68 here, and 680 / 1 =
    // 680 before the cap in the next row.
    EXPECT_EQ(linkHeight(link("10"), 680, fake), 134 + fixed);  // 68 high: the small banner
    EXPECT_EQ(linkHeight(link("1"), 680, fake), 440 + 38 + fixed); // capped at 440
    ClipItem described = link(nullptr, false);
    described.metadata["description"] = QString(2000, 'd'); // 30 lines, cut to eight of 16
    EXPECT_EQ(linkHeight(described, 680, fake), 22 + 20 + 8 * 16 + 10 + 26 + 16 + 144);
    ClipItem longTitle = link(nullptr, false);
    longTitle.title = QString(500, 't'); // 8 lines, cut to three of 20
    EXPECT_EQ(linkHeight(longTitle, 680, fake), 22 + 60 + 10 + 26 + 16 + 144);
}

TEST(PanelMetrics, ExpansionIsUseful)
{
    ClipItem ocr = item(ItemKind::text);
    ocr.ocrText = QString(200, 'o');
    // The text limit counts UTF-8 bytes, not characters: 180 one-byte characters stay below it,
    // while 91 two-byte ones make 182 and pass. A blank line also suffices for text; code needs
    // six line feeds.
    const struct {
        const char* label;
        ClipItem item;
        bool expected;
    } table[] = {
        {"text of 200 characters", item(ItemKind::text, QString(200, 'a')), true},
        {"text of 180 bytes", item(ItemKind::text, QString(180, 'a')), false},
        {"text of 90 two-byte characters", item(ItemKind::text, QString(91, QChar(0xE9))), true},
        {"20-character note", item(ItemKind::text, "a note of twenty chr"), false},
        {"empty line", item(ItemKind::text, "a\n\nb"), true},
        {"one line feed", item(ItemKind::text, "a\nb"), false},
        {"OCR text counts", ocr, true},
        {"code with six line feeds", item(ItemKind::code, "1\n2\n3\n4\n5\n6\n7"), true},
        {"code with five line feeds", item(ItemKind::code, "1\n2\n3\n4\n5\n6"), false},
        {"link with thumbnail", link(nullptr), true},
        {"link without thumbnail", link(nullptr, false), false},
        {"image", item(ItemKind::image), true},
        {"screenshot", item(ItemKind::screenshot), true},
        {"colour", item(ItemKind::color, "#FFFFFF"), false},
        {"file", item(ItemKind::file), false},
        {"app", item(ItemKind::app), false},
    };
    for (const auto& r : table)
        EXPECT_EQ(expansionIsUseful(r.item), r.expected) << r.label;
}

TEST(PanelMetrics, SystemFontHeightsGrowWithTheText)
{
    // Real fonts differ between machines: only relations are fixed.
    const TextMeasurer& real = TextMeasurer::system();
    const ClipItem one = item(ItemKind::text, "one line");
    const ClipItem three = item(ItemKind::text, "one\ntwo\nthree");
    const double h1 = textHeight(one, 680, 900, real);
    const double h3 = textHeight(three, 680, 900, real);
    EXPECT_GT(h1, 8);
    EXPECT_GT(h3, h1);
    // Equal to its own ceiling, so the height is a whole number whatever the font.
    EXPECT_EQ(h1, std::ceil(h1));
    // Above 4,000 bytes the given room height is returned, so this value is exact even with real
    // fonts.
    EXPECT_EQ(textHeight(item(ItemKind::text, QString(4001, 'x')), 680, 900, real), 900);
    EXPECT_GT(textHeight(item(ItemKind::code, "int main() {}\n}\n"), 976, 900, real), h1);
}
