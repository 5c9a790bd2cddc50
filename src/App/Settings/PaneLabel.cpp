/*
 * Paints a sidebar row in layers: the selection's fill, the focus ring, the pane's tile and then
 * its title. The pane is looked up from the raw value in the index's user-role data, and the
 * colours follow the selected, active and focused flags of the style option.
 */
#include "App/Settings/PaneLabel.h"

#include <QPainter>
#include <QPainterPath>

#include "App/Onboarding/FocusRing.h"
#include "App/Settings/SettingsStyle.h"
#include "Panel/Views/GlyphSet.h"

namespace {

constexpr int padding = 8;
constexpr int gap = 8;

} // namespace

void PaneLabel::paintTile(QPainter& painter, QPointF origin, SettingsPane pane, const QPalette& palette)
{
    const QRectF tile(origin, QSizeF(tileSide, tileSide));
    QPainterPath path;
    path.addRoundedRect(tile, tileRadius, tileRadius);
    painter.fillPath(path, SettingsPanes::tileColor(pane, palette));
    paintGlyph(painter, tile, SettingsPanes::symbol(pane), 11, GlyphWeight::Semibold, Qt::white);
}

void PaneLabel::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // An index whose data names no pane is left unpainted; returning before save() keeps save and
    // restore paired.
    const std::optional<SettingsPane> pane = SettingsPanes::fromRawValue(index.data(Qt::UserRole).toString());
    if (!pane)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // An item of 180 by 30 gets a rounded area of 168 by 28, leaving a small gap between
    // neighbouring rows.
    const QRectF row = QRectF(option.rect).adjusted(6, 1, -6, -1);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QColor fill = SettingsStyle::accent(option.palette);
        // In an inactive window the selection fades to the separator colour, and the title below
        // then keeps the ordinary text colour.
        if (!(option.state & QStyle::State_Active))
            fill = SettingsStyle::separator(option.palette);
        QPainterPath path;
        path.addRoundedRect(row, 6, 6);
        painter->fillPath(path, fill);
    }
    // The list's focus is on this row: a ring, in the selection's text colour over the selection's fill.
    if (option.state & QStyle::State_HasFocus) {
        const bool filled = selected && (option.state & QStyle::State_Active);
        // Over an accent fill the ring moves inwards by its own width, and its corner radius
        // shrinks by the same amount to stay parallel to the fill's edge.
        const double inset = filled ? FocusRing::width : 0;
        QPainterPath ring;
        ring.addRoundedRect(row.adjusted(inset, inset, -inset, -inset), 6 - inset, 6 - inset);
        FocusRing::paint(*painter, ring, filled ? option.palette.color(QPalette::HighlightedText)
                                                : FocusRing::against(SettingsStyle::accent(option.palette), {option.palette.color(QPalette::Window)}));
    }
    // Centred vertically: with the item at 0,0 and 30 high, the row's centre is at 15 and the tile
    // spans 5 to 25.
    paintTile(*painter, QPointF(row.left() + padding, row.center().y() - tileSide / 2.0), *pane, option.palette);
    painter->setFont(SettingsStyle::font(13));
    const bool strongSelection = selected && (option.state & QStyle::State_Active);
    painter->setPen(strongSelection ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::WindowText));
    // The title starts after padding, tile and gap, 8 + 20 + 8 = 36 points from the row's left
    // edge.
    const QRectF text = row.adjusted(padding + tileSide + gap, 0, -padding, 0);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, SettingsPanes::title(*pane));
    painter->restore();
}

QSize PaneLabel::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {180, rowHeight};
}
