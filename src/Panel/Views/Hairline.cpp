/*
 * Fills a strip along one edge of the offered rectangle; the thickness stays 1 painter unit even
 * where the offered space is thinner.
 */
#include "Panel/Views/Hairline.h"

QRectF Hairline::frame(const QRectF& offered) const
{
    return axis == Qt::Horizontal ? QRectF(offered.x(), offered.y(), offered.width(), thickness)
                                  : QRectF(offered.x(), offered.y(), thickness, offered.height());
}

void paintHairline(QPainter& painter, const QRectF& offered, const Hairline& line, const Appearance& appearance)
{
    painter.fillRect(line.frame(offered), appearance.separator);
}
