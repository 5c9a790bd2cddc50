/*
 * Measures and paints wrapped text. Each call lays the text out afresh with the same style, so
 * size(), lineCount() and paint() agree when given the same width.
 */
#include "App/Onboarding/AlignedText.h"

#include "Panel/Views/TextBlock.h"

#include <QPainter>
#include <cmath>

namespace {

TextBlock laidOut(const AlignedText& text, double width)
{
    TextBlock::Style style;
    style.font = text.font;
    style.lineSpacing = text.lineSpacing;
    return TextBlock(text.text, style, width);
}

} // namespace

QSizeF AlignedText::size(double width) const
{
    const TextBlock block = laidOut(*this, width);
    // Rounded up so that a fraction of a point is not cut off: 100.2 becomes 101.
    return QSizeF(std::ceil(block.naturalWidth()), std::ceil(block.height()));
}

int AlignedText::lineCount(double width) const
{
    return laidOut(*this, width).lineCount();
}

void AlignedText::paint(QPainter& painter, const QRectF& rect, const QColor& colour) const
{
    const TextBlock block = laidOut(*this, rect.width());
    const QTextLayout& layout = block.layout();
    painter.save();
    painter.setPen(colour);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Offset of this line within the width: a 120-point line in 200 points starts at 40 when
        // centred and at 80 when right-aligned.
        double x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (rect.width() - line.naturalTextWidth()) / 2;
        else if (alignment & Qt::AlignRight)
            x = rect.width() - line.naturalTextWidth();
        // draw() adds the line's own position, so its x is taken off here, while its y is kept to
        // stack the lines.
        line.draw(&painter, rect.topLeft() + QPointF(x - line.x(), 0));
    }
    painter.restore();
}
