/*
 * Draws one result row from left to right: highlight, glyph, title and trailing element. The
 * ResultRow methods decide what is shown and where, and paintResultRow does the drawing. The
 * trailing element is measured and drawn before the title, because its width decides where the
 * title has to end. All positions derive from the rect passed in, so a row can be drawn anywhere.
 */
#include "Panel/Views/ResultRow.h"

#include <QFontMetricsF>
#include <cmath>

#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/ItemGlyph.h"
#include "Panel/Views/KeyHint.h"
#include "Panel/Views/RoundedShape.h"
#include "Panel/Views/RowTitle.h"
#include "Platform/Fonts.h"
#include "Platform/KeyGlyphs.h"

namespace {

// Both the side of the chevron's square frame and the size of the shortcut's font.
constexpr double trailingSize = 11;
constexpr double chevronOpacity = 0.8;

QFont shortcutFont()
{
    return Fonts::ui(trailingSize);
}

} // namespace

ResultRow::Trailing ResultRow::trailing() const
{
    // Selection comes first: a selected row shows its chevron even if it also has a shortcut.
    if (isSelected)
        return {previewOpen ? Trailing::Kind::chevronLeft : Trailing::Kind::chevronRight, {}};
    if (shortcut)
        return {Trailing::Kind::shortcut, KeyGlyphs::commandNumber(*shortcut)};
    return {};
}

QString ResultRow::title() const
{
    return RowTitle::title(item);
}

QFont ResultRow::titleFont() const
{
    return item.kind == ItemKind::code ? Fonts::monospace(13) : Fonts::ui(13);
}

QRectF ResultRow::highlightRect(const QRectF& row)
{
    // In a list 300 wide the highlight runs from 10 to 290, at the full height of the row.
    return row.adjusted(margin, 0, -margin, 0);
}

QRectF ResultRow::glyphRect(const QRectF& row)
{
    // Starts at margin plus padding, 20 from the row's left edge, and takes the full row height.
    return QRectF(row.left() + margin + padding, row.top(), ItemGlyph::width, row.height());
}

void paintResultRow(QPainter& painter, const QRectF& rect, const ResultRow& row, const Appearance& appearance,
    GlyphImages* images, const QString& rowID)
{
    // The list draws its rows with one painter, so font, pen and render hint are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = row.isSelected ? appearance.alternateSelectedControlText
                                             : appearance.level(Appearance::Level::Primary);
    const QRectF highlight = ResultRow::highlightRect(rect);
    if (row.isSelected) {
        painter.fillPath(RoundedShape::continuousRoundedRect(highlight, ResultRow::highlightRadius),
            appearance.selectedContentBackground);
    }

    const QRectF glyph = ResultRow::glyphRect(rect);
    // Without a row id the item's own id identifies the picture.
    ItemGlyph::paintItemGlyph(painter, glyph, row.item,
        ItemGlyph::Paint(appearance, foreground, row.isSelected, images, rowID.isEmpty() ? row.item.id : rowID));

    // The trailing element sits at the right padding; the title takes what is left.
    const double right = highlight.right() - ResultRow::padding;
    double titleRight = right;
    const ResultRow::Trailing trailing = row.trailing();
    const double centreY = rect.center().y();
    switch (trailing.kind) {
    case ResultRow::Trailing::Kind::chevronLeft:
    case ResultRow::Trailing::Kind::chevronRight: {
        QColor colour = foreground;
        // Scales the alpha instead of setting it, so a foreground that is already translucent
        // stays lighter in proportion.
        colour.setAlphaF(float(colour.alphaF() * chevronOpacity));
        // With the right edge at 280 the frame starts at 269, and the title has to end at 261.
        const QRectF frame(right - trailingSize, centreY - trailingSize / 2, trailingSize, trailingSize);
        paintGlyph(painter, frame,
            trailing.kind == ResultRow::Trailing::Kind::chevronLeft ? u"chevron.left" : u"chevron.right",
            trailingSize, GlyphWeight::Semibold, colour);
        titleRight = frame.left() - ResultRow::minimumGap;
        break;
    }
    case ResultRow::Trailing::Kind::shortcut: {
        const QFont font = shortcutFont();
        // Rounded up to whole pixels, then taken off the right edge to align the text there: a
        // width of 40 starts it at 240 and ends the title at 232.
        const double width = std::ceil(QFontMetricsF(font).horizontalAdvance(trailing.text));
        painter.setFont(font);
        painter.setPen(appearance.level(Appearance::Level::Tertiary));
        painter.drawText(QPointF(right - width, centredBaseline(font, centreY)), trailing.text);
        titleRight = right - width - ResultRow::minimumGap;
        break;
    }
    // Nothing to draw: titleRight keeps its first value and the title runs to the right padding.
    case ResultRow::Trailing::Kind::none: break;
    }

    const double titleLeft = glyph.right() + ResultRow::spacing;
    const QFont font = row.titleFont();
    // One line: line breaks in the title would otherwise draw as boxes or nothing.
    QString title = row.title();
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Must be measured with the font it is drawn in, or the ellipsis would fall in the wrong
    // place. In a very narrow row the space left can be negative, hence the floor of 0.
    title = QFontMetricsF(font).elidedText(title, Qt::ElideRight, std::max(0.0, titleRight - titleLeft));
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QPointF(titleLeft, centredBaseline(font, centreY)), title);
    painter.restore();
}
