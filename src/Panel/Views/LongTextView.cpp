/*
 * Shows a long text by laying out what is near the viewport at once and finishing the rest from a
 * zero-interval timer. New content, fonts or wrapping go through relayout, which starts the layout
 * over, and the timer then extends it slice by slice while the scroll range grows. The vertical
 * scroll bar's value is the only record of the position, and painting, hit testing and layout all
 * read it. Selection offsets refer to the current text, so replacing the text clears them.
 */
#include "Panel/Views/LongTextView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Panel/Views/TextSelection.h"

LongTextView::LongTextView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // An interval of 0 fires once per pass of the event loop, after pending events, so input and
    // painting get their turn between slices.
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] {
        if (!layOutSlice())
            slices_.stop();
    });
}

void LongTextView::setFonts(const QFont& text, const QFont& code)
{
    textFont_ = text;
    codeFont_ = code;
    // This asks whether content has ever been applied, not whether it is code: isCode_ is an
    // optional, and one holding false still passes.
    if (isCode_)
        relayout(true);
}

void LongTextView::setTextColor(const QColor& color)
{
    textColor_ = color;
    viewport()->update();
}

void LongTextView::setSelectionColor(const QColor& background)
{
    selectionBackground_ = background;
    viewport()->update();
}

void LongTextView::apply(const QString& text, bool isCode, std::optional<double> wrapWidth)
{
    bool wrapChanged = false;
    // wrapApplied_ tells a first call without a wrap width from a repeated one, as wrapWidth_ is
    // empty in both cases.
    if (!wrapApplied_ || wrapWidth_ != wrapWidth) {
        wrapApplied_ = true;
        wrapWidth_ = wrapWidth;
        wrapChanged = true;
    }
    // Comes after the wrap width is stored, so a call that changes both content and width is laid
    // out with the new width and returns before the second relayout.
    if (!isCode_ || *isCode_ != isCode || layout_.text() != text) {
        isCode_ = isCode;
        selection_.clear();
        layout_.reset(text, currentFont(), effectiveWidth());
        relayout(false);
        return;
    }
    if (wrapChanged)
        relayout(true);
}

double LongTextView::effectiveWidth() const
{
    return wrapWidth_ ? *wrapWidth_ : viewport()->width();
}

void LongTextView::relayout(bool keepScroll)
{
    // Read before the reset, because the shorter layout that follows can shrink the range and pull
    // the bar's value down with it.
    const int scroll = keepScroll ? scrollPosition() : 0;
    layout_.reset(layout_.text(), currentFont(), effectiveWidth());
    // At scroll 1000 in a view 400 high this lays out down to 1800, if the text is that long. The
    // range then reaches at least 1400, so restoring 1000 below is not clamped. That is also why
    // the range is updated before the position.
    layout_.layOutUntil(scroll + 2.0 * viewport()->height());
    updateScrollRange();
    setScrollPosition(scroll);
    if (!layout_.isComplete())
        slices_.start();
    else
        slices_.stop();
    viewport()->update();
}

bool LongTextView::layOutSlice()
{
    QElapsedTimer clock;
    clock.start();
    // The budget of 6 ms is 6,000,000 ns. It is checked between windows, so a slice can run over
    // by the length of its last window.
    while (!layout_.isComplete() && clock.nsecsElapsed() < qint64(sliceBudgetMs * 1e6))
        layout_.layOutNextWindow();
    updateScrollRange();
    viewport()->update();
    return !layout_.isComplete();
}

void LongTextView::layOutVisible()
{
    // Keeps one extra view height ready below the visible part, so scrolling ahead of the timer
    // does not reach blank space.
    const double needed = scrollPosition() + 2.0 * viewport()->height();
    if (layout_.height() < needed && !layout_.isComplete()) {
        layout_.layOutUntil(needed);
        updateScrollRange();
    }
}

void LongTextView::updateScrollRange()
{
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // A text 1000.2 high in a view of 400 can scroll to 601, and one shorter than the view gets 0.
    bar->setRange(0, std::max(0, int(std::ceil(layout_.height())) - viewHeight));
    bar->setPageStep(viewHeight);
    bar->setSingleStep(std::max(1, QFontMetrics(currentFont()).lineSpacing() * 3));
}

int LongTextView::scrollPosition() const
{
    return verticalScrollBar()->value();
}

void LongTextView::setScrollPosition(int y)
{
    verticalScrollBar()->setValue(y);
}

QString LongTextView::selectedText() const
{
    return selection_.of(layout_.text());
}

void LongTextView::copy() const
{
    TextSelection::copy(selectedText());
}

qsizetype LongTextView::offsetAt(QPoint viewportPoint) const
{
    return layout_.offsetAt(QPointF(viewportPoint) + QPointF(0, scrollPosition()));
}

void LongTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const double scroll = scrollPosition();
    const QRectF visible(0, scroll, viewport()->width(), viewport()->height());
    const auto& lines = layout_.lines();
    const qsizetype from = selection_.from();
    const qsizetype to = selection_.to();
    if (from < to) {
        // Highlights are filled before the text is drawn, so the glyphs lie on top. The loop
        // starts at the first visible line, and lineAt's negative result for no line becomes 0.
        for (int i = std::max(0, layout_.lineAt(visible.top())); i < int(lines.size()); ++i) {
            const auto& line = lines[size_t(i)];
            if (line.y > visible.bottom())
                break;
            const qsizetype end = line.start + line.length;
            // With a line covering 10 to 15, a selection starting at 15 belongs to the next line
            // and is skipped here. An empty line has its start equal to its end and is let
            // through, so that blank lines inside a selection are marked.
            if (to <= line.start || from > end || (from == end && line.length > 0))
                continue;
            const double x1 = layout_.xOf(i, std::max(from, line.start));
            // A selection that runs on past the line's end covers the rest of the line.
            const double x2 = to > end ? std::max(x1, layout_.width()) : layout_.xOf(i, to);
            // The two positions may come in either order, as in right-to-left text, so the
            // rectangle starts at the smaller one.
            painter.fillRect(QRectF(std::min(x1, x2), line.y - scroll, std::fabs(x2 - x1), line.height),
                selectionBackground_);
        }
    }
    painter.setPen(textColor_);
    layout_.draw(painter, QPointF(0, -scroll), visible);
}

void LongTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only text wrapped to the viewport depends on its width. With a fixed wrap width, a resize
    // just needs more lines for a taller view and a new range.
    if (!wrapWidth_ && isCode_ && layout_.width() != effectiveWidth()) {
        relayout(true);
        return;
    }
    layOutVisible();
    updateScrollRange();
}

void LongTextView::scrollContentsBy(int, int)
{
    layOutVisible();
    viewport()->update();
}

std::pair<qsizetype, qsizetype> LongTextView::wordAt(QPointF viewportPoint) const
{
    // Looked up in the pointer's line only: the whole text may be 200,000 characters.
    const int index = layout_.lineAt(viewportPoint.y() + scrollPosition());
    if (index < 0)
        return {0, 0};
    const auto& line = layout_.lines()[size_t(index)];
    const qsizetype offset = offsetAt(viewportPoint.toPoint());
    // Offsets are relative to the line here and shifted back afterwards. In a line starting at
    // 120, offset 125 is looked up as 5, and a word from 3 to 8 comes back as 123 to 128. The
    // clamp keeps an offset beyond the line within it.
    const auto [start, end] = TextSelection::wordAt(QStringView(layout_.text()).mid(line.start, line.length),
        std::clamp<qsizetype>(offset - line.start, 0, line.length));
    return {line.start + start, line.start + end};
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event)
{
    TextSelection::showContextMenu(this, event->globalPos(), selectedText());
}
