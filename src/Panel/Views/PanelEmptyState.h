#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>

#include "Platform/Appearance.h"

// What the list card shows instead of the list when there are no items: the product mark, "Nothing yet"
// and a hint while browsing; only "No results" while searching. Centred in the list area.
namespace PanelEmptyState {

inline constexpr double markHeight = 30;
inline constexpr double spacing = 12;
inline constexpr double textSpacing = 4;

QString title(bool isSearching);
// The hint under the title; none while searching.
std::optional<QString> hint(bool isSearching);

struct Layout {
    std::optional<QRectF> mark;
    QRectF title;
    std::optional<QRectF> hint;
};
Layout layout(const QRectF& area, bool isSearching);

void paint(QPainter& painter, const QRectF& area, bool isSearching, const Appearance& appearance);

} // namespace PanelEmptyState
