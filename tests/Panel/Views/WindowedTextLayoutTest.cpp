/*
 * Compares the line breaks of WindowedTextLayout, which lays a long text out window by window,
 * with those of QTextLayout given a whole paragraph at a time. Both sides are reduced to start and
 * length pairs counted over the whole text, so a wrong break shows at the first pair that differs.
 * Other tests check that mixed directions lose no character, and that a layout stopped at a given
 * height can already map points to lines and offsets.
 */
#include <QFont>
#include <QTextLayout>
#include <QTextOption>
#include <gtest/gtest.h>

#include "Panel/Views/WindowedTextLayout.h"
#include "Support/QtPrinters.h"

namespace {

struct Span {
    qsizetype start;
    qsizetype length;
    bool operator==(const Span&) const = default;
};

QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the widths, and so the line breaks, independent of the screen's
    // resolution.
    font.setPixelSize(13);
    return font;
}

// The lines of one QTextLayout per paragraph, as the reference.
std::vector<Span> referenceLines(const QString& text, const QFont& font, double width)
{
    std::vector<Span> spans;
    // Where the current paragraph starts in the whole text; QTextLayout counts from the start of
    // its own paragraph.
    qsizetype offset = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Breaks inside a word only when the word alone is wider than the line, as in the rows
        // without spaces.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        // An empty paragraph still gives one line of length 0, so blank lines are compared too.
        for (int i = 0; i < layout.lineCount(); ++i)
            spans.push_back({offset + layout.lineAt(i).textStart(), layout.lineAt(i).textLength()});
        // The extra 1 is the line feed that split() removed: in "ab\ncd" the second paragraph
        // starts at 2 + 1 = 3.
        offset += paragraph.size() + 1;
    }
    return spans;
}

std::vector<Span> windowedLines(const QString& text, const QFont& font, double width)
{
    WindowedTextLayout layout;
    layout.reset(text, font, width);
    // The call in the condition does the work, and false ends the loop.
    while (layout.layOutNextWindow()) {
    }
    EXPECT_TRUE(layout.isComplete());
    std::vector<Span> spans;
    for (const auto& line : layout.lines())
        spans.push_back({line.start, line.length});
    return spans;
}

QString repeatedWords(int count)
{
    static const char* words[] = {"clipboard", "a", "history", "of", "everything", "copied", "panel", "Tavrix,",
        "preview", "extraordinarily", "short", "we"};
    QString text;
    for (int i = 0; i < count; ++i) {
        // Mixes the words without chance, so each run gets the same text. For i = 3 the index is
        // (21 + 1) % 12 = 10, "short"; the i / 3 part keeps the order from repeating after twelve
        // words.
        text += QString::fromLatin1(words[(i * 7 + i / 3) % 12]);
        text += QLatin1Char(' ');
    }
    return text;
}

} // namespace

TEST(WindowedTextLayout, GivesTheLinesOfOneLayout)
{
    const QString cjk = QString::fromUtf8("剪贴板历史记录中的每一段文字都会被保存下来。").repeated(1200);
    // 32 units a repetition: one layout of the whole paragraph shapes it in pieces of 4,096 units, and
    // those must not cut a cluster, or the reference itself is wrong.
    const QString emoji = QString::fromUtf8("ok \U0001F600\U0001F44D\U0001F3FD \U0001F1EB\U0001F1F7 "
                                            "\U0001F468\u200D\U0001F469\u200D\U0001F467 fine xy ")
                              .repeated(1500);
    // 4,096 / 32 = 128 whole repetitions, so a piece ends after the space that closes one.
    ASSERT_EQ(emoji.size() % 32, 0);
    const struct { const char* label; QString text; double width; } table[] = {
        {"words", repeatedWords(40000), 560},
        {"words, narrow", repeatedWords(12000), 133},
        {"a run without spaces", QString(60000, 'x'), 388},
        {"digits without spaces", QString("0123456789").repeated(5000), 560},
        {"CJK", cjk, 560},
        {"emoji", emoji, 388},
        {"paragraphs, blank lines and a final line feed",
            repeatedWords(3000) + "\n\n" + repeatedWords(20) + "\nshort\n" + QString(9000, 'y') + "\n", 560},
    };
    const QFont font = testFont();
    for (const auto& r : table) {
        const auto expected = referenceLines(r.text, font, r.width);
        const auto actual = windowedLines(r.text, font, r.width);
        EXPECT_GT(expected.size(), 2u) << r.label;
        EXPECT_EQ(actual.size(), expected.size()) << r.label;
        // Stops at the shorter list, as the counts may differ, and at the first wrong line, since
        // one wrong break shifts those after it.
        for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
            if (!(actual[i] == expected[i])) {
                ADD_FAILURE() << r.label << ": line " << i << " is " << actual[i].start << "+" << actual[i].length
                              << ", one layout gives " << expected[i].start << "+" << expected[i].length;
                break;
            }
        }
    }
}

TEST(WindowedTextLayout, MixedDirectionsKeepEveryCharacterOnExactlyOneLine)
{
    const QString text = QString::fromUtf8("שלום עולם hello world مرحبا بالعالم 12345 ").repeated(900);
    WindowedTextLayout layout;
    layout.reset(text, testFont(), 300);
    while (layout.layOutNextWindow()) {
    }
    // The text has no line feed, so each line must start exactly where the one before it ended.
    qsizetype next = 0;
    for (const auto& line : layout.lines()) {
        EXPECT_EQ(line.start, next);
        next = line.start + line.length;
    }
    EXPECT_EQ(next, text.size());
}

TEST(WindowedTextLayout, LaysOutOnlyAsFarAsAskedAndAnswersPositions)
{
    const QString text = repeatedWords(40000);
    WindowedTextLayout layout;
    layout.reset(text, testFont(), 560);
    layout.layOutUntil(400);
    EXPECT_FALSE(layout.isComplete());
    EXPECT_GE(layout.height(), 400);
    // Reaching a height of 400 may not cost the layout of the whole text: the last line starts
    // within the first three windows.
    EXPECT_LT(layout.lines().back().start, 3 * WindowedTextLayout::windowLength);

    // Lines follow each other downwards without gaps.
    const auto& lines = layout.lines();
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_DOUBLE_EQ(lines[i].y, lines[i - 1].y + lines[i - 1].height);
    // A point above the text counts as the first line.
    EXPECT_EQ(layout.lineAt(-10), 0);
    EXPECT_EQ(layout.lineAt(lines[3].y + 1), 3);
    EXPECT_EQ(layout.offsetAt(QPointF(-5, lines[3].y + 1)), lines[3].start);
    const qsizetype end = layout.offsetAt(QPointF(9999, lines[3].y + 1));
    EXPECT_GE(end, lines[3].start + lines[3].length - 1); // before or after the trailing space
    EXPECT_LE(end, lines[3].start + lines[3].length);

    // Reuses the filled layout: an empty text is complete at once and has no line to answer with,
    // hence -1.
    layout.reset(QString(), testFont(), 560);
    EXPECT_TRUE(layout.isComplete());
    EXPECT_EQ(layout.lineAt(5), -1);
}
