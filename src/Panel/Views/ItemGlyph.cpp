/*
 * Chooses what a row's leading picture shows and paints it. glyphContent maps the item to one
 * Content alternative without drawing, contentSize gives that alternative's size, and
 * paintItemGlyph centres a box of that size in the frame and draws by type. The ClipItem overload
 * chains these with the shared index and icon cache. Pictures are looked up while painting,
 * through Paint's images and rowID, so a missing one may appear at a later repaint.
 */
#include "Panel/Views/ItemGlyph.h"

#include "Model/MetadataKeys.h"
#include "Panel/AppIconCache.h"
#include "Panel/Views/Color.h"
#include "Panel/FaviconIndex.h"
#include "Panel/PanelMetrics.h"
#include "Panel/Views/GlyphImages.h"
#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/RoundedShape.h"
#include "Panel/Views/TemplateImage.h"
#include "Panel/Views/ThumbnailPaint.h"

namespace ItemGlyph {

namespace {

constexpr QSizeF thumbnailSize = PanelMetrics::rowThumbnailSize;
constexpr double dotDiameter = 14;
constexpr double iconSide = 16;
// Rounds thumbnails and site icons alike; application icons are drawn with the shape they bring.
constexpr double iconRadius = 4;
constexpr double symbolSize = 13;
constexpr double dotRingOpacity = 0.12;
constexpr double iconRingOpacity = 0.08;

// Looks for the exact domain string, so a subdomain needs its own entry. A missing domain and an
// empty path both count as no icon, letting the caller go on to its next choice.
std::optional<QString> indexedIcon(const ClipItem& item, const std::map<QString, QString>& pathsByHost)
{
    if (!item.source.domain || item.source.domain->isEmpty())
        return std::nullopt;
    auto it = pathsByHost.find(*item.source.domain);
    if (it == pathsByHost.end() || it->second.isEmpty())
        return std::nullopt;
    return it->second;
}

QColor faint(const Appearance& a, double opacity)
{
    QColor c = a.level(Appearance::Level::Primary);
    // Scales the alpha the colour already has: an alpha of 0.5 with opacity 0.12 gives 0.06.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// A one-pixel ring just inside `shape`'s edge.
void strokeInside(QPainter& p, const QPainterPath& inset, const QColor& colour)
{
    // The pen is centred on the path, half a unit to either side, so callers pass a path inset by
    // 0.5 to keep the ring within the shape.
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inset);
}

} // namespace

QString kindSymbol(ItemKind kind)
{
    switch (kind) {
    case ItemKind::text: return QStringLiteral("text.alignleft");
    case ItemKind::code: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case ItemKind::link: return QStringLiteral("link");
    case ItemKind::image:
    case ItemKind::screenshot: return QStringLiteral("photo");
    case ItemKind::file: return QStringLiteral("doc");
    case ItemKind::app: return QStringLiteral("app");
    // Colours take the text symbol here, though glyphContent gives them a Dot and does not ask.
    case ItemKind::color: break;
    }
    return QStringLiteral("text.alignleft");
}

Content glyphContent(const ClipItem& item, const std::map<QString, QString>& pathsByHost, AppIconCache& icons)
{
    switch (item.kind) {
    case ItemKind::image:
    case ItemKind::screenshot:
        return Thumbnail{item.thumbnailPath};
    case ItemKind::color: {
        // Text that is absent or does not parse gives a mid-grey dot, so a colour row keeps its
        // mark.
        const std::optional<Color> parsed = item.text ? Color::fromHex(*item.text) : std::nullopt;
        return Dot{parsed ? parsed->toQColor() : QColor::fromRgbF(0.5f, 0.5f, 0.5f)};
    }
    case ItemKind::link: {
        // The item's own icon path wins over the index, which is looked up by domain.
        auto favicon = item.metadata.find(MetadataKeys::faviconPath);
        if (favicon != item.metadata.end() && !favicon->second.isEmpty())
            return SiteIcon{favicon->second};
        if (auto indexed = indexedIcon(item, pathsByHost))
            return SiteIcon{*indexed};
        return Symbol{kindSymbol(item.kind)};
    }
    case ItemKind::text:
    case ItemKind::code:
        // Text with both an indexed domain and a known application shows the site's icon.
        if (auto indexed = indexedIcon(item, pathsByHost))
            return SiteIcon{*indexed};
        if (auto icon = icons.icon(item.source.appBundleID))
            return AppIcon{*icon};
        return Symbol{kindSymbol(item.kind)};
    case ItemKind::file:
    case ItemKind::app:
        return Symbol{kindSymbol(item.kind)};
    }
    return Symbol{kindSymbol(item.kind)};
}

QSizeF contentSize(const Content& content)
{
    return std::visit(
        [](const auto& c) -> QSizeF {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Thumbnail>)
                return thumbnailSize;
            else if constexpr (std::is_same_v<T, Dot>)
                return {dotDiameter, dotDiameter};
            else if constexpr (std::is_same_v<T, Symbol>)
                return {symbolSize, symbolSize};
            else
                return {iconSide, iconSide};
        },
        content);
}

void paintItemGlyph(QPainter& painter, const QRectF& frame, const Content& content, const Paint& paint)
{
    const QSizeF size = contentSize(content);
    const QRectF box(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(),
        size.height());
    const Appearance& a = paint.appearance;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Thumbnail>) {
                // Intersecting keeps the clip the caller already set on the painter; the outer
                // restore ends this one.
                painter.setClipPath(RoundedShape::continuousRoundedRect(box, iconRadius), Qt::IntersectClip);
                const auto frame = ThumbnailCache::Frame::drawn(box.size(), painterDeviceScale(painter), true);
                // May start a load and record the picture under rowID, so rows need distinct ids.
                const std::optional<QImage> image = paint.images ? paint.images->image(paint.rowID, c.path, frame) : std::nullopt;
                paintThumbnail(painter, box, image, ContentMode::fill, std::nullopt, a);
            } else if constexpr (std::is_same_v<T, Dot>) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(c.colour);
                painter.drawEllipse(box);
                // The 14-wide dot gets a 13-wide path, whose 1-wide stroke reaches from 12 to 14
                // across.
                strokeInside(painter, [&] { QPainterPath p; p.addEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5)); return p; }(),
                    faint(a, dotRingOpacity));
            } else if constexpr (std::is_same_v<T, SiteIcon>) {
                // The inner save lets the clip end before the ring is stroked, so the icon's clip
                // does not cut the ring's soft edge.
                painter.save();
                painter.setClipPath(RoundedShape::continuousRoundedRect(box, iconRadius), Qt::IntersectClip);
                const auto frame = ThumbnailCache::Frame::drawn(box.size(), painterDeviceScale(painter), false);
                const std::optional<QImage> image = paint.images ? paint.images->image(paint.rowID, c.path, frame) : std::nullopt;
                paintThumbnail(painter, box, image, ContentMode::fit, QColor(Qt::transparent), a);
                painter.restore();
                strokeInside(painter, RoundedShape::insetContinuousRoundedRect(box, iconRadius, 0.5),
                    faint(a, iconRingOpacity));
            } else if constexpr (std::is_same_v<T, AppIcon>) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                const double scale = painterDeviceScale(painter);
                const QPixmap pixmap = c.icon.pixmap(QSize(int(iconSide), int(iconSide)), scale);
                // The source rectangle is in the pixmap's own pixels, for example 32 by 32 for a
                // 16-point icon at scale 2, while box is in painter units.
                painter.drawPixmap(box, pixmap, QRectF(QPointF(), QSizeF(pixmap.size())));
            } else {
                const Appearance::Level level = paint.isSelected ? Appearance::Level::Primary : Appearance::Level::Secondary;
                paintGlyph(painter, box, c.name, symbolSize, GlyphWeight::Regular, a.level(level, paint.foreground));
            }
        },
        content);
    painter.restore();
}

void paintItemGlyph(QPainter& painter, const QRectF& frame, const ClipItem& item, const Paint& paint)
{
    paintItemGlyph(painter, frame, glyphContent(item, FaviconIndex::pathsByHost(), AppIconCache::shared()), paint);
}

} // namespace ItemGlyph
