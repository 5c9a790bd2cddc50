/*
 * Picks the mark for an item, gives its size and paints it. content() tries the sources in order
 * and fixes the kind; size() and paint() then go by that kind alone. A site icon travels as a
 * path, with its image handed to paint() separately, while an application icon travels inside the
 * Content itself.
 */
#include "Panel/Views/SourceMark.h"

#include "Model/MetadataKeys.h"
#include "Panel/AppIconCache.h"
#include "Panel/Views/RoundedShape.h"
#include "Panel/Views/ThumbnailPaint.h"

namespace SourceMark {

Content content(const ClipItem& item, const std::map<QString, QString>& pathsByHost, AppIconCache& icons)
{
    // An empty "faviconPath" names no file: the later rules still apply.
    const auto favicon = item.metadata.find(MetadataKeys::faviconPath);
    if (favicon != item.metadata.end() && !favicon->second.isEmpty())
        return {Content::Kind::siteIcon, favicon->second, {}};
    // The index is consulted only when the item has no icon path of its own. An unknown domain, or
    // one indexed with an empty path, falls through to the application's icon.
    if (item.source.domain && !item.source.domain->isEmpty()) {
        const auto indexed = pathsByHost.find(*item.source.domain);
        if (indexed != pathsByHost.end() && !indexed->second.isEmpty())
            return {Content::Kind::siteIcon, indexed->second, {}};
    }
    if (auto icon = icons.icon(item.source.appBundleID))
        return {Content::Kind::appIcon, {}, *icon};
    return {};
}

QSizeF size(const Content& content)
{
    switch (content.kind) {
    case Content::Kind::siteIcon: return {siteIconSide, siteIconSide};
    case Content::Kind::appIcon: return {appIconSide, appIconSide};
    case Content::Kind::none: break;
    }
    return {};
}

void paint(QPainter& painter, const QRectF& frame, const Content& content, const std::optional<QImage>& image,
    const Appearance& appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (content.kind) {
    case Content::Kind::siteIcon:
        // The clip rounds the corners of the site icon; the restore at the end takes it off again.
        painter.setClipPath(RoundedShape::continuousRoundedRect(frame, siteIconRadius));
        paintThumbnail(painter, frame, image, ContentMode::fit, std::nullopt, appearance);
        break;
    case Content::Kind::appIcon: {
        // The icon is asked for in device pixels to stay sharp: a frame 18 wide at a density of 2
        // asks for 36.
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels = (frame.size() * dpr).toSize();
        const QPixmap pixmap = content.icon.pixmap(pixels);
        // The whole pixmap is the source, so one that comes back in another size is still scaled
        // to fill the frame.
        painter.drawPixmap(frame, pixmap, QRectF(pixmap.rect()));
        break;
    }
    case Content::Kind::none: break;
    }
    painter.restore();
}

} // namespace SourceMark
