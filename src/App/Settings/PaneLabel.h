#pragma once

#include <QStyledItemDelegate>

#include "App/Settings/SettingsPane.h"

// One sidebar row of the settings window: the pane's symbol in white on a 20-point rounded tile of the
// pane's colour, then its title. Rows carry their pane's raw value as data.
class PaneLabel final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int tileSide = 20;
    static constexpr double tileRadius = 5;
    static constexpr int rowHeight = 30;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the tile of a pane with its top-left corner at `origin`.
    static void paintTile(QPainter& painter, QPointF origin, SettingsPane pane, const QPalette& palette);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
