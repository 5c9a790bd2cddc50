/*
 * Wraps plain text and either measures it or draws it. Both paths put the text through the same
 * line-by-line layout, so a height taken from size() fits what paint() draws at the same width,
 * font and spacing. Nothing is cached: each call builds its own layout.
 */
#include "App/Onboarding/TextBlock.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {

// Lays the text out in `layout`, line by line, and answers the height it takes.
double layOut(QTextLayout& layout, double width, double lineSpacing, double* widest)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double wide = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (!first)
            y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        wide = std::max(wide, line.naturalTextWidth());
        first = false;
    }
    layout.endLayout();
    if (widest)
        *widest = wide;
    return y;
}

} // namespace

QSizeF TextBlock::size(double width) const
{
    // Explicit line breaks become separate paragraphs of the layout.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    double widest = 0;
    const double height = layOut(layout, width, lineSpacing, &widest);
    // Rounded up so the widest line still fits in whole points: 40.2 by 55.5 becomes 41 by 56.
    return QSizeF(std::ceil(widest), std::ceil(height));
}

void TextBlock::paint(QPainter& painter, const QRectF& rect, const QColor& colour) const
{
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    layOut(layout, rect.width(), lineSpacing, nullptr);
    painter.save();
    painter.setPen(colour);
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        double x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (rect.width() - line.naturalTextWidth()) / 2;
        else if (alignment & Qt::AlignRight)
            x = rect.width() - line.naturalTextWidth();
        // The line already carries its y from the layout, so only the alignment's x is added here.
        line.draw(&painter, rect.topLeft() + QPointF(x, 0));
    }
    painter.restore();
}
