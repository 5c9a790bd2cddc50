#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>

#include "Model/ClipItem.h"
#include "Platform/Appearance.h"

class GlyphImages;

// One row of the result list, 36 high: the item's glyph, its title on one line and, at the end, the
// chevron of the selected row or the Ctrl-number of one of the first nine. Drawn, with no actions of its
// own (the list handles clicks); also drawn on its own by the onboarding's picture of the panel.
struct ResultRow {
    static constexpr double height = 36;
    static constexpr double margin = 10;  // from the list's edge to the highlight
    static constexpr double padding = 10; // from the highlight's edge to the glyph
    static constexpr double spacing = 10;
    static constexpr double minimumGap = 8;
    static constexpr double highlightRadius = 8;

    ClipItem item;
    bool isSelected = false;
    std::optional<int> shortcut;
    bool previewOpen = false;

    // What ends the row.
    struct Trailing {
        enum class Kind { none, chevronLeft, chevronRight, shortcut };
        Kind kind = Kind::none;
        QString text; // shortcut: "Ctrl+3"
        bool operator==(const Trailing&) const = default;
    };
    Trailing trailing() const;
    QString title() const;
    QFont titleFont() const;

    // Within a row rect as wide as the list: the highlight, and the glyph's and title's frames.
    static QRectF highlightRect(const QRectF& row);
    static QRectF glyphRect(const QRectF& row);
};

// Draws `row` in `rect` (the full width of the list, 36 high). `images` holds the rows' pictures.
void paintResultRow(QPainter& painter, const QRectF& rect, const ResultRow& row, const Appearance& appearance,
    GlyphImages* images = nullptr, const QString& rowID = {});
