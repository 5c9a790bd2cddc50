/*
 * Breaks a text into lines and places them one under another, between the begin and end calls
 * QTextLayout requires.
 */
#include "Panel/Views/TextLines.h"

#include <QTextLayout>

namespace TextLines {

double stack(QTextLayout& layout, double width, double spacing, int stopAfter)
{
    layout.beginLayout();
    double y = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
        // With a stopAfter of 3 the loop ends once the fourth line is placed; with 0 nothing is
        // counted.
        if (stopAfter > 0 && ++lines > stopAfter)
            break;
    }
    layout.endLayout();
    return y;
}

} // namespace TextLines
