#pragma once

#include <QRectF>
#include <QSizeF>

// The bands of the preview card inside its frame (card coordinates, origin at the card's top-left): the
// header and its hairline on the expanded card only, the content area inset from its band, and the
// footer under its hairline.
namespace PreviewPaneLayout {

inline constexpr double headerHeight = 52;
inline constexpr double footerHeight = 50;
inline constexpr double sideCornerRadius = 24;
inline constexpr double expandedCornerRadius = 28;

double cornerRadius(bool isExpanded);
// The content area's inset from its band, also the header's and footer's padding.
double contentInset(bool isExpanded);

struct Bands {
    QRectF header;         // empty on the side card
    QRectF headerHairline; // empty on the side card
    QRectF content;
    QRectF footerHairline;
    QRectF footer;
};

Bands bands(QSizeF card, bool isExpanded);
// The same with or without the header's band, whatever the state: the expanded card's header keeps its
// room while it fades out on the collapse.
Bands bands(QSizeF card, bool isExpanded, bool withHeader);

} // namespace PreviewPaneLayout
