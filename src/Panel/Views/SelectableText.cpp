/*
 * Draws wrapped text with a selection over it, from a layout built on demand. block() makes the
 * layout when something first needs it and keeps it until the text, the style or the width
 * changes. Selection offsets count into the displayed text, after elision, so a new text or style
 * clears the selection as well as the layout. mouse_ changes the same selection_ that paintEvent
 * reads, and asks block() where a point falls.
 */
#include "Panel/Views/SelectableText.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Panel/Views/TextSelection.h"

namespace {

constexpr int unsizedWidth = 100000;

} // namespace

SelectableText::SelectableText(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    style_.font = font();
    colour_ = palette().color(QPalette::WindowText);
    selectionBackground_ = palette().color(QPalette::Highlight);
    selectionForeground_ = palette().color(QPalette::HighlightedText);
}

SelectableText::~SelectableText() = default;

void SelectableText::setText(const QString& text)
{
    // Setting the same text again keeps both the selection and the layout.
    if (text == text_)
        return;
    text_ = text;
    clearSelection();
    invalidate();
}

void SelectableText::setTextStyle(const TextBlock::Style& style)
{
    if (style == style_)
        return;
    style_ = style;
    clearSelection();
    invalidate();
}

// Colours are no part of the layout, so a repaint is enough and the selection stays.
void SelectableText::setColor(const QColor& colour)
{
    colour_ = colour;
    update();
}

void SelectableText::setSelectionColors(const QColor& background, const QColor& foreground)
{
    selectionBackground_ = background;
    selectionForeground_ = foreground;
    update();
}

TextBlock& SelectableText::block() const
{
    // Before it has a size the text is laid out on one wide line: a width of nothing would give each
    // character a line of its own.
    if (!block_)
        block_ = std::make_unique<TextBlock>(text_, style_, width() > 0 ? width() : unsizedWidth);
    return *block_;
}

void SelectableText::invalidate()
{
    // A reference taken from block() is dead after this. The size hints depend on the text's
    // height, so the parent layout has to ask for them again.
    block_.reset();
    updateGeometry();
    update();
}

QString SelectableText::displayedText() const
{
    return block().displayed();
}

QString SelectableText::selectedText() const
{
    if (selection_.isEmpty())
        return {};
    return selection_.of(block().displayed());
}

void SelectableText::setSelection(int start, int end)
{
    // Offsets outside the text are pulled to its ends: with 10 characters displayed, -3 and 50
    // become 0 and 10.
    const int size = int(block().displayed().size());
    selection_.set(std::clamp(start, 0, size), std::clamp(end, 0, size));
    update();
}

void SelectableText::clearSelection()
{
    selection_.clear();
    update();
}

int SelectableText::lineCount() const
{
    return block().lineCount();
}

int SelectableText::heightForWidth(int width) const
{
    if (width <= 0)
        return 0;
    // The widget's own width can use the kept layout. Any other width is measured with a temporary
    // block, so a parent trying several widths does not disturb what is painted. Both heights are
    // already rounded up, so the cast to int cuts nothing off.
    if (width == this->width())
        return int(block().height());
    return int(TextBlock::measureHeight(text_, style_, width));
}

QSize SelectableText::sizeHint() const
{
    const int w = width() > 1 ? width() : 200;
    return {w, heightForWidth(w)};
}

QSize SelectableText::minimumSizeHint() const
{
    // heightForWidth answers 0 for a width of 0, hence the minimum of 1.
    return {0, heightForWidth(std::max(1, width()))};
}

void SelectableText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The same width rule as in block(), so a change of height alone keeps the layout.
    if (block_ && block_->width() != (width() > 0 ? width() : unsizedWidth))
        block_.reset();
}

void SelectableText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(colour_);
    TextBlock& b = block();
    const int from = int(selection_.from()), to = int(selection_.to());
    const bool selecting = !selection_.isEmpty();
    // Only the lines within the limit are drawn; the layout may hold one more.
    for (int i = 0; i < b.lineCount(); ++i) {
        const QTextLine line = b.layout().lineAt(i);
        line.draw(&p, QPointF(0, 0));
        if (!selecting)
            continue;
        // The part of the selection on this line. With 5 to 12 selected, a line holding 0 to 8
        // gives 5 to 8, and the next, from 8 to 18, gives 8 to 12. A line outside the selection
        // ends up with start at or past end.
        const int start = std::max(from, line.textStart());
        const int end = std::min(to, line.textStart() + line.textLength());
        if (start >= end)
            continue;
        // In right-to-left text the later offset lies further left, so the edges are put in order.
        const double x1 = line.cursorToX(start), x2 = line.cursorToX(end);
        const QRectF area(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
        p.save();
        p.fillRect(area, selectionBackground_);
        // The line is drawn a second time whole, clipped to the selected area, so its glyphs stay
        // exactly where the first drawing put them and only their colour changes.
        p.setClipRect(area);
        p.setPen(selectionForeground_);
        line.draw(&p, QPointF(0, 0));
        p.restore();
    }
}

void SelectableText::contextMenuEvent(QContextMenuEvent* event)
{
    TextSelection::showContextMenu(this, event->globalPos(), selectedText());
}

void SelectableText::copy() const
{
    TextSelection::copy(selectedText());
}
