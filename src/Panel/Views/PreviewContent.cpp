/*
 * Works out from an item what the content area shows, in functions that keep no state. The text
 * comes first: visibleLayer() judges the capped string from textContent(), not the item's own
 * text.
 */
#include "Panel/Views/PreviewContent.h"

#include "Panel/Views/Color.h"
#include "Panel/Views/PreviewPaneLayout.h"
#include "Util/TextUnits.h"

namespace PreviewContent {

namespace {

bool isText(ItemKind kind)
{
    return kind == ItemKind::text || kind == ItemKind::code;
}

} // namespace

QString textContent(const ClipItem& item, bool isExpanded, bool showsFullText)
{
    if (!isText(item.kind))
        return {};
    // Kept as copied, a text may begin or end with blank lines; the preview shows it without them.
    const QString base = item.text ? item.text->trimmed() : item.ocrText ? *item.ocrText : item.displayTitle();
    const int cap = isExpanded && showsFullText ? fullTextCap : sideTextCap;
    // No value means the text fits the cap. Otherwise it is the length in UTF-16 units of the
    // clusters that fit, so the cut never splits a character made of several units.
    const auto cut = TextUnits::graphemePrefixLength(base, cap);
    if (!cut)
        return base;
    return base.left(*cut) + QStringLiteral("\n\u2026");
}

// Cheap tests come first and the cluster count last. For example, 400 times "é" passes the unit
// test but takes 800 bytes, so it counts as long.
bool isShortEnoughToSet(const QString& text)
{
    // UTF-8 takes at least one byte per UTF-16 unit, so more than 720 units is more than 720 bytes.
    if (text.size() > 720 || text.toUtf8().size() > 720)
        return false;
    if (text.contains(QStringLiteral("\n\n")))
        return false;
    // The bound is exclusive: 180 clusters pass, 181 do not.
    return TextUnits::hasFewerGraphemes(text, 181);
}

Layer visibleLayer(const ClipItem& item, const QString& textContent)
{
    switch (item.kind) {
    case ItemKind::text:
    case ItemKind::code: return isShortEnoughToSet(textContent) ? Layer::plainText : Layer::longText;
    case ItemKind::link: return Layer::link;
    case ItemKind::image:
    case ItemKind::screenshot: return Layer::thumbnail;
    case ItemKind::color: return Layer::swatch;
    case ItemKind::file:
    case ItemKind::app: return Layer::symbol;
    }
    // Reached only by a value outside the kinds listed above.
    return Layer::plainText;
}

double wrapWidth(double cardWidth, bool isExpanded)
{
    return cardWidth - 2 * PreviewPaneLayout::contentInset(isExpanded);
}

QColor colorValue(const ClipItem& item)
{
    if (item.kind != ItemKind::color)
        return Qt::transparent;
    if (item.text) {
        if (const auto parsed = Color::fromHex(*item.text))
            return parsed->toQColor();
    }
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}

QString symbolName(const ClipItem& item)
{
    if (item.kind != ItemKind::file && item.kind != ItemKind::app)
        return {};
    if (item.fileName)
        return *item.fileName;
    return item.displayTitle();
}

} // namespace PreviewContent
