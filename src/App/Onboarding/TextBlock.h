#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// A paragraph of plain text wrapped at word boundaries to a width, with its lines aligned and extra
// space between them. The onboarding's titles, bodies and row details; never rich text.
struct TextBlock {
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    double lineSpacing = 0; // extra points between lines

    // The size the wrapped text takes within `width` (its widest line, all lines' height).
    QSizeF size(double width) const;
    // Draws the text from the top of `rect`, each line aligned within its width.
    void paint(QPainter& painter, const QRectF& rect, const QColor& colour) const;
};
