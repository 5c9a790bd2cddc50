#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// A paragraph of plain text wrapped to a width with extra space between lines, each line aligned
// within that width: the onboarding's titles, bodies and row details. Laid out by the panel's TextBlock.
struct AlignedText {
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    double lineSpacing = 0; // extra points between lines

    // The size the wrapped text takes within `width` (its widest line, all lines' height).
    QSizeF size(double width) const;
    int lineCount(double width) const;
    // Draws the text from the top of `rect`.
    void paint(QPainter& painter, const QRectF& rect, const QColor& colour) const;
};
