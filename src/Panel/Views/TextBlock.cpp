/*
 * Lays text out once, in the constructor, and answers from that result. Under a line limit a very
 * long text is cut first, then layOut breaks it into lines; if there are too many, it elides the
 * last one and lays the shortened text out again. displayed_ and the layout stay the same length,
 * character for character, so an offset into one is an offset into the other.
 */
#include "Panel/Views/TextBlock.h"

#include "Panel/Views/TextLines.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <cmath>

namespace {

// Cuts `text` back to a grapheme boundary at or before `at`.
qsizetype graphemeBoundaryBefore(const QString& text, qsizetype at)
{
    if (at >= text.size())
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(int(at));
    if (finder.isAtBoundary())
        return at;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

// Moves forward where the function above moves back, so a kept tail does not begin in the middle
// of a character.
qsizetype graphemeBoundaryAfter(const QString& text, qsizetype at)
{
    if (at <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(int(at));
    if (finder.isAtBoundary())
        return at;
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? text.size() : next;
}

QString forLayout(QString text)
{
    // One character replaces one, which keeps offsets valid. QTextLayout breaks a line at U+2028
    // but not at a line feed.
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar::LineSeparator, QLatin1Char(' '));
}

} // namespace

TextBlock::TextBlock(const QString& text, const Style& style, double width) : style_(style), width_(std::max(1.0, width))
{
    QString source = text;
    if (style_.maximumLines > 0 && source.size() > limitedPrefix) {
        // Only the beginning (and for middle elision the end) can show; lay out no more than that.
        const qsizetype head = graphemeBoundaryBefore(source, limitedPrefix);
        if (style_.elision == Elision::middle && source.size() > limitedPrefix + limitedSuffix) {
            // Of 10,000 characters the first 4,096 and those from 7,952 on are kept, with an
            // ellipsis between them; either cut may shift slightly to spare a grapheme.
            const qsizetype tail = graphemeBoundaryAfter(source, source.size() - limitedSuffix);
            source = source.left(head) + QChar(0x2026) + source.mid(tail);
        } else {
            source = source.left(head);
        }
        elided_ = true;
    }
    layOut(source);
}

void TextBlock::layOut(const QString& text)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto run = [&](const QString& shown) {
        layout_ = std::make_unique<QTextLayout>(forLayout(shown), style_.font);
        layout_->setTextOption(option);
        layout_->setCacheEnabled(true);
        // Under a limit this makes at most one line too many, which is all the test below needs.
        TextLines::stack(*layout_, width_, style_.lineSpacing, style_.maximumLines);
    };
    displayed_ = text;
    run(text);
    if (style_.maximumLines > 0 && layout_->lineCount() > style_.maximumLines) {
        // Keep the lines before the last one as they broke; the last shows the rest on one line, elided.
        const QTextLine last = layout_->lineAt(style_.maximumLines - 1);
        // With a limit of 3 this is everything from the start of the third line. Its line breaks
        // become spaces, since a break left in would start a fourth line.
        const QString rest = oneLine(text.mid(last.textStart()));
        const QFontMetricsF metrics(style_.font);
        // One pixel under the full width leaves room for small differences between the font
        // metrics and the layout, which could otherwise wrap the line again.
        const QString elidedRest = metrics.elidedText(rest,
            style_.elision == Elision::middle ? Qt::ElideMiddle : Qt::ElideRight, width_ - 1);
        displayed_ = text.left(last.textStart()) + elidedRest;
        elided_ = true;
        run(displayed_);
    }
    // The layout may hold a line past the limit, which must not count towards the height or the
    // width.
    const int shown = style_.maximumLines > 0 ? std::min(layout_->lineCount(), style_.maximumLines) : layout_->lineCount();
    height_ = 0;
    naturalWidth_ = 0;
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout_->lineAt(i);
        // The bottom of the last line shown, so the spacing below it is left out.
        height_ = line.y() + line.height();
        naturalWidth_ = std::max(naturalWidth_, line.naturalTextWidth());
    }
    height_ = std::ceil(height_);
}

int TextBlock::lineCount() const
{
    const int count = layout_->lineCount();
    return style_.maximumLines > 0 ? std::min(count, style_.maximumLines) : count;
}

int TextBlock::positionAt(const QPointF& point) const
{
    const int lines = lineCount();
    if (lines == 0)
        return 0;
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout_->lineAt(i);
        if (point.y() < line.y() + line.height() + style_.lineSpacing / 2 || i == lines - 1)
            return line.xToCursor(point.x());
    }
    return 0;
}

// Lays the text out in full just for its height, so the cost is that of building a block.
double TextBlock::measureHeight(const QString& text, const Style& style, double width)
{
    return TextBlock(text, style, width).height();
}
