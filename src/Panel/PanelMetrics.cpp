/*
 * Computes the panel's geometry from its arguments alone. List heights come first, and the card,
 * panel and window sizes build on them. The expanded card takes a separate path:
 * expandedPreviewRect sets the minimum size and the room, expandedContentSize picks a natural size
 * by item kind, and the result is clamped, rounded and placed. Text heights come from the
 * TextMeasurer passed in.
 */
#include "Panel/PanelMetrics.h"

#include "Model/MetadataKeys.h"
#include "Panel/LinkImageAspect.h"

#include <algorithm>
#include <cmath>

namespace PanelMetrics {

namespace {

QString value(const std::optional<QString>& v)
{
    return v.value_or(QString());
}

// text, else ocrText, else empty; trimmed, as the preview shows it.
QString readableText(const ClipItem& item)
{
    // A present but blank text still wins and gives an empty string; ocrText is read only when
    // text is absent.
    if (item.text)
        return item.text->trimmed();
    return value(item.ocrText);
}

std::optional<QString> metadata(const ClipItem& item, const char* key)
{
    const auto it = item.metadata.find(QString::fromLatin1(key));
    if (it == item.metadata.end())
        return std::nullopt;
    return it->second;
}

// A metadata number that parses completely; 0 otherwise.
double metadataNumber(const ClipItem& item, const char* key)
{
    const auto text = metadata(item, key);
    if (!text)
        return 0;
    bool ok = false;
    const double v = text->toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool isLong(const QString& text)
{
    // Counts UTF-8 bytes, not characters: 181 ASCII letters are long, and so are 91 two-byte ones.
    return text.toUtf8().size() >= 181;
}

double clamp(double v, double low, double high)
{
    return std::min(std::max(v, low), high);
}

QSizeF imageCardSize(const ClipItem& item, QSizeF room)
{
    const double storedW = metadataNumber(item, MetadataKeys::width);
    const double storedH = metadataNumber(item, MetadataKeys::height);
    const bool stored = storedW > 0 && storedH > 0;
    const double aspect = stored ? storedW / storedH : 4.0 / 3.0;
    const double maxCardWidth = std::min(room.width(), 1280.0);
    // The 40 and 144 taken off here are the card's fixed parts around the picture; the return adds
    // them back.
    const double availW = maxCardWidth - 40;
    const double availH = room.height() - 144;
    double w, h;
    // The tighter side decides. A 4000 x 1000 picture in a 1400 x 900 room has 1240 x 756
    // available; 1240 / 4 = 310 fits, so the card is 1280 x 454.
    if (availH < availW / aspect) {
        h = availH;
        w = availH * aspect;
    } else {
        w = availW;
        h = availW / aspect;
    }
    // Comparing widths is enough, because w and h keep the stored aspect. The 4:3 fallback has no
    // real size to stop at.
    if (stored && storedW < w) { // never enlarged
        w = storedW;
        h = storedH;
    }
    return {w + 40, h + 144};
}

} // namespace

double listHeight(int headerRows, int rows)
{
    if (rows == 0)
        return 154;
    // One header and 3 rows make 142, raised to 154; 2 headers and 5 rows make 238; one header and
    // 10 rows make 394, cut to 378.
    return clamp(24.0 * headerRows + 36.0 * rows + 10, 154, 378);
}

double listCardHeight(double listHeight, bool hasRows)
{
    return listHeight + searchBarHeight + hairline + (hasRows ? footerHeight : 0);
}

double listAreaHeight(double cardHeight, bool hasRows)
{
    // Inverse of listCardHeight, so both need the same hasRows or the list is off by the footer's
    // 27.
    return cardHeight - searchBarHeight - hairline - (hasRows ? footerHeight : 0);
}

double panelHeight(double cardHeight, bool previewOpen)
{
    // The tallest list card is 378 + 51 + 27 = 456, the side card's height, so while the preview
    // is open a changing list does not change the panel height.
    return previewOpen ? std::max(cardHeight, sideCardRect.height()) : cardHeight;
}

QSizeF windowSize(double cardHeight, bool previewOpen)
{
    return {previewOpen ? openWindowWidth : closedWindowWidth, panelHeight(cardHeight, previewOpen) + 2 * windowMargin};
}

bool expansionIsUseful(const ClipItem& item)
{
    switch (item.kind) {
    case ItemKind::image:
    case ItemKind::screenshot:
        return true;
    case ItemKind::file:
    case ItemKind::color:
    case ItemKind::app:
        return false;
    case ItemKind::link:
        return item.thumbnailPath.has_value();
    case ItemKind::text: {
        const QString t = readableText(item);
        return isLong(t) || t.contains(QLatin1String("\n\n"));
    }
    case ItemKind::code: {
        const QString t = value(item.text).trimmed();
        // More than 5 line breaks means at least seven lines; trimming first keeps outer blank
        // lines from counting.
        return isLong(t) || t.count(QLatin1Char('\n')) > 5;
    }
    }
    return false;
}

double textHeight(const ClipItem& item, double width, double cap, const TextMeasurer& measurer)
{
    const QString t = readableText(item);
    // Very long text is not measured. The caller passes the room's height as cap, and
    // expandedPreviewRect clamps the total back to the room.
    if (t.toUtf8().size() > 4000)
        return cap;
    const TextMeasurer::Font font{13, false, item.kind == ItemKind::code};
    return std::ceil(measurer.height(t, width, font, 3)) + 8;
}

double linkHeight(const ClipItem& item, double width, const TextMeasurer& measurer)
{
    double banner = 22;
    if (item.thumbnailPath) {
        // A missing, unparsable or non-positive aspect counts as absent, as everywhere a link's banner is drawn.
        const double aspect = LinkImageAspect::of(item);
        const double imageHeight = width / aspect;
        // 134 is 96 + 16 + 22, so a flat image still gets 96. At width 680, aspect 2 gives 340 +
        // 38 = 378.
        banner = imageHeight <= 96 ? 134 : std::min(imageHeight, 440.0) + 16 + 22;
    }
    double title = 0;
    const QString displayTitle = item.displayTitle();
    if (!displayTitle.isEmpty()) {
        const TextMeasurer::Font font{17, true, false};
        // The title counts for at most three lines, the description below for at most eight, so
        // long metadata cannot stretch the card without limit.
        title = std::min(std::ceil(measurer.height(displayTitle, width, font, 0)),
            std::ceil(measurer.lineHeight(font)) * 3);
    }
    double description = 10;
    const auto text = metadata(item, MetadataKeys::description);
    if (text && !text->isEmpty()) {
        const TextMeasurer::Font font{13, false, false};
        description = std::min(std::ceil(measurer.height(*text, width, font, 0)), measurer.lineHeight(font) * 8) + 10;
    }
    return banner + title + description + 26 + 16 + 144;
}

QSizeF expandedContentSize(const ClipItem& item, QSizeF room, const TextMeasurer& measurer)
{
    switch (item.kind) {
    case ItemKind::text: {
        const QString t = readableText(item);
        const double w = isLong(t) || t.contains(QLatin1Char('\n')) ? 720 : 560;
        return {w, textHeight(item, w - 40, room.height(), measurer) + 144};
    }
    case ItemKind::code: {
        const double w = std::min(room.width(), 1016.0);
        return {w, textHeight(item, w - 40, room.height(), measurer) + 144};
    }
    case ItemKind::link:
        return {720, linkHeight(item, 680, measurer)};
    case ItemKind::image:
    case ItemKind::screenshot:
        return imageCardSize(item, room);
    case ItemKind::color:
        return {600, 516};
    case ItemKind::file:
    case ItemKind::app:
        return {560, 456};
    }
    return {560, 456};
}

QRectF expandedPreviewRect(const ClipItem& item, QSizeF list, QRectF screen, const TextMeasurer& measurer)
{
    const double minW = std::max(560.0, list.width() + 80);
    const double minH = std::max(456.0, list.height() + 80);
    // The room is never below the minimum, even on a small screen, which keeps the low bound of
    // both clamps at or under the high one.
    const QSizeF room(std::max(screen.width(), minW), std::max(screen.height(), minH));
    const QSizeF natural = expandedContentSize(item, room, measurer);
    const double w = std::round(clamp(natural.width(), minW, room.width()));
    const double h = std::round(clamp(natural.height(), minH, room.height()));
    // Centred on the list card, then kept inside the usable screen where it fits.
    double x = std::max(list.width() / 2 - w / 2, screen.x());
    // The right and bottom limits are applied last, so a card larger than the screen overhangs at
    // the left and top. With a 580 list, a 1280 card starts at 290 - 640 = -350 if the screen
    // allows it.
    x = std::round(std::min(x, screen.x() + screen.width() - w));
    double y = std::max(list.height() / 2 - h / 2, screen.y());
    y = std::round(std::min(y, screen.y() + screen.height() - h));
    return {x, y, w, h};
}

} // namespace PanelMetrics
