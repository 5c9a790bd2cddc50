/*
 * Paints a section title as one line, cut with an ellipsis when it is wider than the row less its
 * padding on both sides.
 */
#include "Panel/Views/SectionHeader.h"

#include <QFontMetricsF>

#include "Panel/Views/KeyHint.h"
#include "Panel/Views/PanelChrome.h"

namespace SectionHeader {

void paint(QPainter& painter, const QRectF& rect, const QString& title, const Appearance& appearance)
{
    const QFont font = panelCaptionFont();
    const QRectF text = rect.adjusted(padding, 0, -padding, 0);
    painter.save();
    painter.setFont(font);
    painter.setPen(panelCaptionColor(appearance));
    // Drawing at a point sets the text's baseline there, not its top.
    painter.drawText(QPointF(text.left(), centredBaseline(font, rect.center().y())),
        QFontMetricsF(font).elidedText(title, Qt::ElideRight, text.width()));
    painter.restore();
}

} // namespace SectionHeader
