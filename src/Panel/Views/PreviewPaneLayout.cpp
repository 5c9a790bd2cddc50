/*
 * Divides the card from top to bottom: the header when asked for, the footer measured up from the
 * lower edge, and the content inset in what remains.
 */
#include "Panel/Views/PreviewPaneLayout.h"

#include <algorithm>

namespace PreviewPaneLayout {

double cornerRadius(bool isExpanded)
{
    return isExpanded ? expandedCornerRadius : sideCornerRadius;
}

double contentInset(bool isExpanded)
{
    return isExpanded ? 20 : 16;
}

Bands bands(QSizeF card, bool isExpanded)
{
    return bands(card, isExpanded, isExpanded);
}

Bands bands(QSizeF card, bool isExpanded, bool withHeader)
{
    const double w = card.width();
    const double h = card.height();
    const double inset = contentInset(isExpanded);
    Bands b;
    double top = 0;
    if (withHeader) {
        b.header = QRectF(0, 0, w, headerHeight);
        b.headerHairline = QRectF(0, headerHeight, w, 1);
        top = headerHeight + 1;
    }
    // The footer shrinks on a short card so that its hairline keeps a row below the header: at a
    // height of 100 with a header it starts at 54, not 50.
    const double footerTop = std::max(top + 1, h - footerHeight);
    b.footer = QRectF(0, footerTop, w, h - footerTop);
    b.footerHairline = QRectF(0, footerTop - 1, w, 1);
    const double contentBottom = footerTop - 1;
    b.content = QRectF(inset, top + inset, std::max(0.0, w - 2 * inset),
        std::max(0.0, contentBottom - top - 2 * inset));
    return b;
}

} // namespace PreviewPaneLayout
