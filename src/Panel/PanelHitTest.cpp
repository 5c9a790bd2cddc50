/*
 * Sorts a press by tests in a fixed order: expanded card, enlarged canvas, then the margin and gap
 * geometry, which assumes a window without inset.
 */
#include "Panel/PanelHitTest.h"

#include "Panel/PanelMetrics.h"

#include <QRectF>

HitDecision hitDecision(QPointF point, QSizeF bounds, bool expandedIsVisible, QSizeF canvasInset)
{
    if (expandedIsVisible)
        return HitDecision::deliver;
    if (canvasInset.width() != 0 || canvasInset.height() != 0)
        return HitDecision::dismiss;
    constexpr double m = PanelMetrics::windowMargin;
    const QRectF cardArea = QRectF(QPointF(0, 0), bounds).adjusted(m, m, -m, -m);
    if (!cardArea.contains(point))
        return HitDecision::dismiss;
    // With the side card open, the 16-pixel gap between the two cards.
    const double dx = point.x() - cardArea.left();
    // The extra 1 keeps a closed window (644 - 64 = 580 wide) out of this test; an open one leaves
    // 1016, where dx from 580 to just under 596 dismisses.
    if (cardArea.width() > PanelMetrics::listCardWidth + 1 && dx >= PanelMetrics::listCardWidth
        && dx < PanelMetrics::sideCardRect.x())
        return HitDecision::dismiss;
    return HitDecision::deliver;
}
