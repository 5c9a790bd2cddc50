#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <map>
#include <optional>
#include <variant>

#include "Model/ClipItem.h"
#include "Platform/Appearance.h"

class AppIconCache;
class GlyphImages;

// The small picture at the start of a result row: a thumbnail for pictures, a dot for colours, a site or
// application icon when one is known, else the kind's symbol. Always laid out 20 wide.
namespace ItemGlyph {

inline constexpr double width = 20;

struct Thumbnail { std::optional<QString> path; bool operator==(const Thumbnail&) const = default; };
struct Dot { QColor colour; bool operator==(const Dot&) const = default; };
struct SiteIcon { QString path; bool operator==(const SiteIcon&) const = default; };
struct AppIcon { QIcon icon; bool operator==(const AppIcon& o) const { return icon.cacheKey() == o.icon.cacheKey(); } };
struct Symbol { QString name; bool operator==(const Symbol&) const = default; };
using Content = std::variant<Thumbnail, Dot, SiteIcon, AppIcon, Symbol>;

// What the glyph of `item` shows, from the item, the site-icon index and the application icons.
Content glyphContent(const ClipItem& item, const std::map<QString, QString>& pathsByHost, AppIconCache& icons);
// The symbol of a kind ("text.alignleft", "link", "doc" ...).
QString kindSymbol(ItemKind kind);

// The size the content takes inside the 20-wide frame.
QSizeF contentSize(const Content& content);

struct Paint {
    Paint(const Appearance& appearance, QColor foreground, bool isSelected = false, GlyphImages* images = nullptr,
        QString rowID = {})
        : appearance(appearance), foreground(foreground), isSelected(isSelected), images(images), rowID(std::move(rowID))
    {
    }

    const Appearance& appearance;
    QColor foreground;        // the row's text colour: the selected-text colour on the selected row
    bool isSelected = false;  // only the symbol reacts (primary instead of secondary)
    GlyphImages* images = nullptr;
    QString rowID;
};

// Draws `content` centred in `frame` (20 wide, the row's height).
void paintItemGlyph(QPainter& painter, const QRectF& frame, const Content& content, const Paint& paint);
// The same for `item`, with the process's site-icon index and application icons.
void paintItemGlyph(QPainter& painter, const QRectF& frame, const ClipItem& item, const Paint& paint);

} // namespace ItemGlyph
