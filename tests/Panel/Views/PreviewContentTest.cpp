/*
 * Checks the rules that decide what a preview shows and where, as plain functions of an item, a
 * few flags and a size, without creating a widget. An item's content text is worked out first,
 * with its cap, and that text then decides the layer that shows it. The last test fixes the card's
 * bands, on which the wrap widths depend.
 */
#include <gtest/gtest.h>

#include "Panel/Views/PreviewContent.h"
#include "Panel/Views/PreviewPaneLayout.h"
#include "Support/QtPrinters.h"

namespace {

// Leaving text unset is not the same as passing an empty string: textContent looks at other fields
// just when text is unset.
ClipItem item(ItemKind kind, std::optional<QString> text = std::nullopt)
{
    ClipItem i;
    i.id = ClipItem::makeID();
    i.kind = kind;
    i.text = std::move(text);
    return i;
}

// Added after the cap and not counted in it, so a cut text is two characters longer than its cap.
const QString ellipsis = QStringLiteral("\n\u2026");

} // namespace

TEST(PreviewContent, ShortTextRule)
{
    const QString threeBytes = QString::fromUtf8("\u20AC"); // one character, three UTF-8 bytes
    const QString emoji = QString::fromUtf8("\U0001F600");  // four bytes
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one, 18 bytes
    // Both limits are inclusive: 180 characters as a reader counts them and 720 UTF-8 bytes. The
    // row with 100 characters has 36 × 18 + 3 × 4 + 61 = 721 bytes, one too many, while 90 flags
    // of 8 bytes make exactly 720. A blank line rules out even a very short text.
    const struct { const char* label; QString text; bool expected; } table[] = {
        {"180 characters, 200 bytes", QString(170, 'a') + threeBytes.repeated(10), true},
        {"181 characters", QString(181, 'a'), false},
        {"100 characters, 721 bytes", family.repeated(36) + emoji.repeated(3) + QString(61, 'a'), false},
        {"180 characters, 720 bytes", emoji.repeated(180), true},
        {"blank line", "one\n\ntwo", false},
        {"single line feeds", "one\ntwo\nthree", true},
        {"empty", "", true},
        {"flags: 90 characters, 720 bytes", QString::fromUtf8("\U0001F1E9\U0001F1EA").repeated(90), true},
    };
    for (const auto& r : table)
        EXPECT_EQ(PreviewContent::isShortEnoughToSet(r.text), r.expected) << r.label;
    // The table's own figures.
    EXPECT_EQ((QString(170, 'a') + threeBytes.repeated(10)).toUtf8().size(), 200);
    EXPECT_EQ((family.repeated(36) + emoji.repeated(3) + QString(61, 'a')).toUtf8().size(), 721);
}

TEST(PreviewContent, TextIsCutAfterTheCapInGraphemeClusters)
{
    // One flag is two code points and four UTF-16 units. A cap counted in units would cut after
    // 1024 flags instead of 4096.
    const QString flag = QString::fromUtf8("\U0001F1EB\U0001F1F7");
    // The cap is 200000 when the card is expanded and the full text is allowed, and 4096 if either
    // is missing. The 250000 characters exceed both, so each such row shows which cap was used.
    const struct {
        const char* label;
        QString text;
        bool expanded;
        bool fullText;
        QString expected;
    } table[] = {
        {"exactly the cap is whole", QString(4096, 'a'), false, false, QString(4096, 'a')},
        {"one more is cut", QString(4097, 'a'), false, false, QString(4096, 'a') + ellipsis},
        {"side card of a long text", QString(250000, 'b'), false, true, QString(4096, 'b') + ellipsis},
        {"expanded before the full text", QString(250000, 'b'), true, false, QString(4096, 'b') + ellipsis},
        {"expanded with the full text", QString(250000, 'b'), true, true, QString(200000, 'b') + ellipsis},
        {"flags count as one each", flag.repeated(4096), false, false, flag.repeated(4096)},
        {"flags, one more", flag.repeated(4097), false, false, flag.repeated(4096) + ellipsis},
    };
    for (const auto& r : table) {
        const auto i = item(ItemKind::text, r.text);
        EXPECT_EQ(PreviewContent::textContent(i, r.expanded, r.fullText), r.expected) << r.label;
    }
}

TEST(PreviewContent, TextFallsBackToRecognisedTextThenTitle)
{
    auto recognised = item(ItemKind::code);
    recognised.ocrText = "from the picture";
    EXPECT_EQ(PreviewContent::textContent(recognised, false, false), "from the picture");

    // A null QString inside the optional still counts as set, so the recognised text must not
    // replace it.
    auto emptyText = item(ItemKind::text, QString());
    emptyText.ocrText = "not used";
    EXPECT_EQ(PreviewContent::textContent(emptyText, false, false), ""); // set but empty counts as set

    auto titled = item(ItemKind::text);
    titled.title = "The title";
    EXPECT_EQ(PreviewContent::textContent(titled, false, false), "The title");

    // These kinds give no text even when the item holds some and both flags are on, which leaves
    // the text layers empty for them.
    for (ItemKind kind : {ItemKind::link, ItemKind::image, ItemKind::color, ItemKind::file})
        EXPECT_EQ(PreviewContent::textContent(item(kind, QString("https://a.example")), true, true), "");
}

TEST(PreviewContent, OneVisibleLayerPerKind)
{
    using Layer = PreviewContent::Layer;
    // 400 characters pass the limit of 180 and go to the long text layer; the four characters of
    // the second long row go there because of their blank line.
    const struct { ItemKind kind; QString text; Layer expected; } table[] = {
        {ItemKind::text, "short", Layer::plainText},
        {ItemKind::code, "int x;", Layer::plainText},
        {ItemKind::text, QString(400, 'x'), Layer::longText},
        {ItemKind::code, "a\n\nb", Layer::longText},
        {ItemKind::link, "https://a.example", Layer::link},
        {ItemKind::image, "", Layer::thumbnail},
        {ItemKind::screenshot, "", Layer::thumbnail},
        {ItemKind::color, "#FF8000", Layer::swatch},
        {ItemKind::file, "", Layer::symbol},
        {ItemKind::app, "", Layer::symbol},
    };
    for (const auto& r : table) {
        const auto i = item(r.kind, r.text);
        EXPECT_EQ(PreviewContent::visibleLayer(i, PreviewContent::textContent(i, false, false)), r.expected)
            << ItemKinds::toText(r.kind).toStdString();
    }
}

TEST(PreviewContent, SymbolNameAndWrapWidth)
{
    // The file name wins over the title when both are set; the app below has just a title and
    // falls back to it.
    auto file = item(ItemKind::file);
    file.fileName = "Report.pdf";
    file.title = "Quarterly report";
    EXPECT_EQ(PreviewContent::symbolName(file), "Report.pdf");
    auto app = item(ItemKind::app);
    app.title = "Editor";
    EXPECT_EQ(PreviewContent::symbolName(app), "Editor");
    EXPECT_EQ(PreviewContent::symbolName(item(ItemKind::text, QString("x"))), "");

    // The card's width less its inset on both sides: 600 - 2 × 20 = 560 and 420 - 2 × 16 = 388.
    EXPECT_EQ(PreviewContent::wrapWidth(600, true), 560);
    EXPECT_EQ(PreviewContent::wrapWidth(420, false), 388);
}

TEST(PreviewPaneLayout, BandsOfTheSideAndExpandedCards)
{
    EXPECT_EQ(PreviewPaneLayout::cornerRadius(false), 24);
    EXPECT_EQ(PreviewPaneLayout::cornerRadius(true), 28);
    EXPECT_EQ(PreviewPaneLayout::contentInset(false), 16);
    EXPECT_EQ(PreviewPaneLayout::contentInset(true), 20);

    // Worked from the bottom: the footer takes 50, so it starts at 406 with its hairline at 405.
    // The content runs from 16 to 405 - 16 = 389, which is 373 high.
    const auto side = PreviewPaneLayout::bands(QSizeF(420, 456), false);
    EXPECT_TRUE(side.header.isEmpty());
    EXPECT_EQ(side.content, QRectF(16, 16, 388, 373));
    EXPECT_EQ(side.footerHairline, QRectF(0, 405, 420, 1));
    EXPECT_EQ(side.footer, QRectF(0, 406, 420, 50));

    // The header's 52, its hairline and the inset of 20 put the content at 73. It ends 20 above
    // the footer hairline, at 529, and is 456 high.
    const auto expanded = PreviewPaneLayout::bands(QSizeF(720, 600), true);
    EXPECT_EQ(expanded.header, QRectF(0, 0, 720, 52));
    EXPECT_EQ(expanded.headerHairline, QRectF(0, 52, 720, 1));
    EXPECT_EQ(expanded.content, QRectF(20, 73, 680, 600 - 51 - 20 - 73));
    EXPECT_EQ(expanded.footerHairline, QRectF(0, 549, 720, 1));
    EXPECT_EQ(expanded.footer, QRectF(0, 550, 720, 50));
}
