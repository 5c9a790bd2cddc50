#pragma once

#include <QColor>
#include <QString>

#include "Model/ClipItem.h"

// What the preview card's content area shows for an item: the capped text of text and code items, whether
// that text is short enough to be set as a plain label, and which of the area's layers is visible.
namespace PreviewContent {

inline constexpr int sideTextCap = 4096;
inline constexpr int fullTextCap = 200000;

// The six layers of the content area, bottom to top; exactly one is visible for an item.
enum class Layer { plainText, longText, link, thumbnail, swatch, symbol };

// The text of a text or code item (its text, else its recognised text, else its display title; a set
// but empty value counts as set), cut after `fullTextCap` grapheme clusters on an expanded card that
// shows the full text and after `sideTextCap` otherwise, with "\n…" after a cut. Empty for other kinds.
QString textContent(const ClipItem& item, bool isExpanded, bool showsFullText);

// At most 720 UTF-8 bytes, at most 180 grapheme clusters and no blank line ("\n\n").
bool isShortEnoughToSet(const QString& text);

// The visible layer for `item` whose capped text is `textContent`.
Layer visibleLayer(const ClipItem& item, const QString& textContent);

// The width at which the card's text wraps: the card less its content insets.
double wrapWidth(double cardWidth, bool isExpanded);

// The swatch of a colour item: its text read as a colour, grey when it does not read; transparent for
// every other kind.
QColor colorValue(const ClipItem& item);

// The name under a file or application item's symbol: its file name, else its display title.
QString symbolName(const ClipItem& item);

} // namespace PreviewContent
