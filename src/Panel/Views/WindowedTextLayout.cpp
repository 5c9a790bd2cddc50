/*
 * Breaks a text into lines step by step, so that a caller can stop as soon as enough height is
 * there. After reset(), layOutNextWindow() appends to windows_, lines_ and windowOfLine_ together
 * and moves next_ forward; the queries go from a line index through windowOfLine_ back to the
 * window that can answer. Line entries count offsets and y over the whole text, while a
 * QTextLayout counts from its own window, hence the window.start and window.y added or taken off
 * throughout.
 */
#include "Panel/Views/WindowedTextLayout.h"

#include "Panel/Views/TextLines.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>

#include "Util/TextUnits.h"

void WindowedTextLayout::reset(const QString& text, const QFont& font, double width)
{
    text_ = text;
    font_ = font;
    width_ = width;
    windows_.clear();
    lines_.clear();
    windowOfLine_.clear();
    height_ = 0;
    next_ = 0;
    paragraphEnd_ = 0;
    inParagraph_ = false;
    // An empty text is complete at once and has no lines, so lineAt() gives -1 and offsetAt() 0.
    complete_ = text_.isEmpty();
}

bool WindowedTextLayout::layOutNextWindow()
{
    if (complete_)
        return false;
    if (!inParagraph_) {
        paragraphEnd_ = text_.indexOf(QLatin1Char('\n'), next_);
        if (paragraphEnd_ < 0)
            paragraphEnd_ = text_.size();
        // A window of a right-to-left paragraph must not take its direction from its own first letters.
        direction_ = QStringView(text_).mid(next_, paragraphEnd_ - next_).isRightToLeft() ? Qt::RightToLeft
                                                                                          : Qt::LeftToRight;
        inParagraph_ = true;
    }

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction_);

    qsizetype length = windowLength;
    for (;;) {
        qsizetype end = std::min(paragraphEnd_, next_ + length);
        const bool lastWindow = end == paragraphEnd_;
        if (!lastWindow) {
            // Stopping one unit after next_ keeps the window from becoming empty when no boundary
            // is found.
            while (end > next_ + 1 && !TextUnits::isGraphemeBoundary(text_, end))
                --end;
        }
        auto layout = std::make_unique<QTextLayout>(text_.mid(next_, end - next_), font_);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        TextLines::stack(*layout, width_);

        const int count = layout->lineCount();
        // Dropping the only line would leave nothing to keep and next_ would not move, so the
        // window is laid out again at twice the length, 8000 units after 4000.
        if (!lastWindow && count < 2) {
            // One line holds the whole window (a very wide line): try a longer window.
            length *= 2;
            continue;
        }
        // If a cut window gives 50 lines, 49 are kept and the next window starts at the text of
        // the 50th.
        const int kept = lastWindow ? count : count - 1;
        Window window;
        window.start = next_;
        window.y = height_;
        window.firstLine = int(lines_.size());
        window.lineCount = kept;
        for (int i = 0; i < kept; ++i) {
            const QTextLine line = layout->lineAt(i);
            lines_.push_back({next_ + line.textStart(), line.textLength(), height_ + line.y(), line.height(),
                line.naturalTextWidth()});
            windowOfLine_.push_back(int(windows_.size()));
        }
        if (kept > 0) {
            const QTextLine last = layout->lineAt(kept - 1);
            height_ += last.y() + last.height();
        }
        // The start of the dropped line has to be read here, before the layout is moved into the
        // window.
        const qsizetype resume = lastWindow ? end : next_ + layout->lineAt(kept).textStart();
        window.layout = std::move(layout);
        windows_.push_back(std::move(window));

        if (!lastWindow) {
            next_ = resume;
        } else if (paragraphEnd_ >= text_.size()) {
            next_ = text_.size();
            complete_ = true;
        } else {
            // Skips the line feed. For "a\n" next_ becomes 2, the text's size, and one more window
            // for the empty last paragraph follows before complete_ is set.
            next_ = paragraphEnd_ + 1;
            inParagraph_ = false;
        }
        return !complete_;
    }
}

void WindowedTextLayout::layOutUntil(double height)
{
    while (!complete_ && height_ < height)
        layOutNextWindow();
}

int WindowedTextLayout::lineAt(double y) const
{
    if (lines_.empty())
        return -1;
    // Finds the first line that starts below y and steps back one: with lines at 0, 20 and 40, a y
    // of 25 finds the line at 40 and returns index 1.
    const auto it = std::upper_bound(lines_.begin(), lines_.end(), y,
        [](double value, const Line& line) { return value < line.y; });
    if (it == lines_.begin())
        return 0;
    return int(it - lines_.begin()) - 1;
}

const WindowedTextLayout::Window& WindowedTextLayout::windowOf(int lineIndex) const
{
    return windows_[size_t(windowOfLine_[size_t(lineIndex)])];
}

qsizetype WindowedTextLayout::offsetAt(QPointF point) const
{
    const int index = lineAt(point.y());
    if (index < 0)
        return 0;
    const Line& line = lines_[size_t(index)];
    // Below the last line the x no longer counts: the answer is the end of the text laid out so
    // far.
    if (point.y() >= line.y + line.height && index + 1 == int(lines_.size()))
        return line.start + line.length;
    const Window& window = windowOf(index);
    const QTextLine textLine = window.layout->lineAt(index - window.firstLine);
    const qsizetype offset = window.start + textLine.xToCursor(point.x());
    return std::clamp(offset, line.start, line.start + line.length);
}

double WindowedTextLayout::xOf(int index, qsizetype offset) const
{
    const Window& window = windowOf(index);
    const QTextLine textLine = window.layout->lineAt(index - window.firstLine);
    return textLine.cursorToX(int(offset - window.start));
}

void WindowedTextLayout::draw(QPainter& painter, QPointF origin, const QRectF& visible) const
{
    // With no lines lineAt() gives -1, which becomes 0, and the loop ends at once.
    for (int i = std::max(0, lineAt(visible.top())); i < int(lines_.size()); ++i) {
        const Line& line = lines_[size_t(i)];
        if (line.y > visible.bottom())
            break;
        const Window& window = windowOf(i);
        window.layout->lineAt(i - window.firstLine).draw(&painter, origin + QPointF(0, window.y));
    }
}
