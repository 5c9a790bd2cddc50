/*
 * Checks how panel text is laid out, shortened, selected and copied. TextBlock lays out a string
 * for a style and width and reports its lines, its size and the string as displayed;
 * SelectableText is the widget that takes the same style and adds selection by mouse or by call.
 * Copying goes through the general Pasteboard, which is shared state, so the copying test installs
 * a fake one and removes it at the end.
 */
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTest>
#include <gtest/gtest.h>

#include "Panel/Views/SelectableText.h"
#include "Platform/Fonts.h"
#include "Support/FakePasteboard.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

namespace {

// A line count of 0 means no limit: "a\nb\nc" in this style keeps all three lines.
TextBlock::Style style(int lines = 0, TextBlock::Elision elision = TextBlock::Elision::end, double spacing = 0)
{
    return {Fonts::ui(13), lines, elision, spacing};
}

// words(3) is "word0 word1 word2". The numbers make it possible to tell which part of a long text
// survived shortening.
QString words(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("word%1").arg(i);
    return out.join(' ');
}

} // namespace

// Clipboard text is data: markup in it is shown as the characters it is made of and loads nothing.
TEST(SelectableText, MarkupIsShownLiterally)
{
    ViewTesting::PinnedFonts fonts;
    const QString injection = QStringLiteral("<b>x</b><img src=\"file:///usr/share/pixmaps/debian-logo.png\">");
    SelectableText text;
    text.setTextStyle(style());
    text.setText(injection);
    text.resize(2000, 40);
    EXPECT_EQ(text.text(), injection);
    EXPECT_EQ(text.displayedText(), injection);
    const TextBlock block(injection, style(), 2000);
    // The natural width must be that of the raw characters, tags included; interpreted markup
    // would measure little more than the "x".
    EXPECT_NEAR(block.naturalWidth(), QFontMetricsF(Fonts::ui(13)).horizontalAdvance(injection), 1.0);
    EXPECT_EQ(block.lineCount(), 1);
}

TEST(TextBlock, WrapsLimitsAndElides)
{
    ViewTesting::PinnedFonts fonts;
    // The height of a single line serves as the unit for the spacing check further down.
    const double lineHeight = TextBlock(QStringLiteral("x"), style(), 300).height();
    const struct { const char* label; QString text; TextBlock::Style s; int lines; bool elided; } table[] = {
        {"short", "hello", style(), 1, false},
        {"line breaks", "a\nb\nc", style(), 3, false},
        {"limited to 2", words(200), style(2), 2, true},
        {"limited, short enough", "one two", style(4), 1, false},
        {"a run without spaces wraps anywhere", QString(400, 'x'), style(3), 3, true},
        {"middle elision on one line", "https://example.com/" + QString(300, 'p') + "/end.html",
            style(1, TextBlock::Elision::middle), 1, true},
    };
    for (const auto& r : table) {
        const TextBlock block(r.text, r.s, 300);
        EXPECT_EQ(block.lineCount(), r.lines) << r.label;
        EXPECT_EQ(block.isElided(), r.elided) << r.label;
        // The limit holds for shortened text too, so the ellipsis has to fit within the 300.
        EXPECT_LE(block.naturalWidth(), 300) << r.label;
        if (r.elided) {
            // 0x2026 is the single ellipsis character, not three dots.
            EXPECT_TRUE(block.displayed().contains(QChar(0x2026))) << r.label;
        }
    }
    // Eliding in the middle keeps both the start and the end of an address readable.
    const TextBlock middle("https://example.com/" + QString(300, 'p') + "/end.html", style(1, TextBlock::Elision::middle), 300);
    EXPECT_TRUE(middle.displayed().startsWith("https://ex"));
    EXPECT_TRUE(middle.displayed().endsWith("end.html"));

    // Extra spacing goes between lines, not after the last.
    const TextBlock spaced("a\nb\nc", style(0, TextBlock::Elision::end, 2), 300);
    // Three lines have two gaps, so spacing adds 2 × 2 = 4. A third gap would add 6, which the
    // tolerance of 1.5 still tells apart.
    EXPECT_NEAR(spaced.height(), std::ceil(3 * (lineHeight) + 2 * 2), 1.5);
    // Measuring without keeping a block must agree with the block's own height, or a widget sized
    // by one would not fit the other.
    EXPECT_EQ(TextBlock::measureHeight("a\nb\nc", style(0, TextBlock::Elision::end, 2), 300), spaced.height());
}

TEST(TextBlock, OnlyTheBeginningOfHugeLimitedTextIsLaidOut)
{
    ViewTesting::PinnedFonts fonts;
    const QString huge = words(40000); // about 300,000 characters in one paragraph
    const TextBlock end(huge, style(4), 388);
    EXPECT_EQ(end.lineCount(), 4);
    // The displayed string stays below the prefix length although the input is far longer.
    EXPECT_LT(end.displayed().size(), TextBlock::limitedPrefix);
    EXPECT_TRUE(end.displayed().startsWith("word0 word1"));
    // Middle elision needs the tail as well: cutting the text to its beginning first would lose
    // the last word, word39999.
    const TextBlock middle(huge, style(1, TextBlock::Elision::middle), 388);
    EXPECT_TRUE(middle.displayed().endsWith("word39999"));
}

TEST(SelectableText, TheMouseSelectsAndTheSelectionCanBeCopied)
{
    ViewTesting::PinnedFonts fonts;
    SelectableText text;
    text.setTextStyle(style());
    text.setText("alpha beta gamma\nsecond line");
    text.resize(400, text.heightForWidth(400));
    text.show();
    EXPECT_EQ(text.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(text.lineCount(), 2);

    const QFontMetricsF m(Fonts::ui(13));
    // Half a line height down is inside the first line, so the second line is not touched.
    const int y = int(m.height() / 2);
    QTest::mousePress(&text, Qt::LeftButton, {}, QPoint(0, y));
    // The advance of "alpha beta" is the x position just behind its last letter, so the drag
    // covers exactly those ten characters.
    QTest::mouseMove(&text, QPoint(int(m.horizontalAdvance("alpha beta")), y));
    QTest::mouseRelease(&text, Qt::LeftButton, {}, QPoint(int(m.horizontalAdvance("alpha beta")), y));
    EXPECT_EQ(text.selectedText(), "alpha beta");

    // This point lies inside "gamma", and the double click replaces the dragged selection with
    // that whole word.
    QTest::mouseDClick(&text, Qt::LeftButton, {}, QPoint(int(m.horizontalAdvance("alpha beta ga")), y));
    EXPECT_EQ(text.selectedText(), "gamma");

    // An end beyond the text is cut back to its length, and the line break is kept in the selected
    // text.
    text.setSelection(0, 1000);
    EXPECT_EQ(text.selectedText(), "alpha beta gamma\nsecond line");
    // New text drops the selection, whose positions belonged to the old text.
    text.setText("other");
    EXPECT_EQ(text.selectedText(), "");
}

TEST(SelectableText, CopyingASelectionIsTavrixsOwnClipboardWrite)
{
    FakePasteboard pasteboard;
    // The pasteboard is a local object, so the general pointer has to be reset before this test
    // returns or it would dangle.
    Pasteboard::setGeneral(&pasteboard);
    SelectableText text;
    text.setText("alpha beta");
    text.copy(); // nothing selected: nothing written
    EXPECT_EQ(pasteboard.changeCount(), 0);
    // Position 6 is the "b" after "alpha ", and the selection runs to the end of the ten
    // characters.
    text.setSelection(6, 10);
    text.copy();
    EXPECT_EQ(pasteboard.text(), QString("beta"));
    EXPECT_TRUE(pasteboard.isOwnChange());
    Pasteboard::setGeneral(nullptr);
}
