#pragma once

#include <QRectF>
#include <QSizeF>

#include "Model/ClipItem.h"
#include "Panel/TextMeasurer.h"

// Every size and rectangle of the panel's two cards. Lengths in logical pixels; rectangles in list-card
// coordinates (origin at the list card's top-left, y downward).
namespace PanelMetrics {

inline constexpr double listCardWidth = 580;
inline constexpr double searchBarHeight = 50;
inline constexpr double hairline = 1;
inline constexpr double footerHeight = 27; // the second hairline and the 26-pixel footer
inline constexpr double windowMargin = 32; // transparent margin around the cards
inline constexpr double closedWindowWidth = 644;
inline constexpr double openWindowWidth = 1080;
inline constexpr QRectF sideCardRect{596, 0, 420, 456};
// A picture's glyph in a result row.
inline constexpr QSizeF rowThumbnailSize{20, 20 * 0.72};

// The result list: 154 when empty, else 24 per header row + 36 per row + 10, within 154 ... 378.
double listHeight(int headerRows, int rows);
// The whole list card for a live list height: + 51, + 27 more when there are rows.
double listCardHeight(double listHeight, bool hasRows);
// What is left for the result list inside a card of `cardHeight`.
double listAreaHeight(double cardHeight, bool hasRows);
// The height the window's content must hold: the card, or with the preview open at least the side card.
double panelHeight(double cardHeight, bool previewOpen);
// The window: 644 or 1080 wide, the panel height plus the two margins high.
QSizeF windowSize(double cardHeight, bool previewOpen);

// Whether the expanded card has more to show than the side card.
bool expansionIsUseful(const ClipItem& item);

// The expanded card for `item` over a list card of `list`, inside the usable screen `screen`.
QRectF expandedPreviewRect(const ClipItem& item, QSizeF list, QRectF screen,
    const TextMeasurer& measurer = TextMeasurer::system());

// The card's natural size within `room`.
QSizeF expandedContentSize(const ClipItem& item, QSizeF room, const TextMeasurer& measurer = TextMeasurer::system());

// The measured text block of a text or code item at `width`, rounded up, + 8; `cap` above 4,000 bytes.
double textHeight(const ClipItem& item, double width, double cap, const TextMeasurer& measurer);
// The link card's height at `width` (680): banner, title, description and the fixed parts.
double linkHeight(const ClipItem& item, double width, const TextMeasurer& measurer);

} // namespace PanelMetrics
