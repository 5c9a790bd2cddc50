#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>

#include "Platform/Appearance.h"

// What the list card shows instead of the list when there are no items: the product mark, "Nothing yet"
// and a hint while browsing; only "No results" while searching. Centred in the list area. While the
// library is being repaired (`repairing`: the items kept so far), browsing says that instead, and a
// search says so under "No results" (a search that meets damage starts the repair). A search that
// failed (`searchFailed`) says that instead of "No results".
namespace PanelEmptyState {

inline constexpr double markHeight = 30;
inline constexpr double spacing = 12;
inline constexpr double textSpacing = 4;

QString title(bool isSearching, std::optional<qint64> repairing = std::nullopt, bool searchFailed = false);
// The hint under the title; none while searching, unless a repair runs.
std::optional<QString> hint(bool isSearching, std::optional<qint64> repairing = std::nullopt);

struct Layout {
    std::optional<QRectF> mark;
    QRectF title;
    std::optional<QRectF> hint;
};
Layout layout(const QRectF& area, bool isSearching, std::optional<qint64> repairing = std::nullopt,
    bool searchFailed = false);

void paint(QPainter& painter, const QRectF& area, bool isSearching, const Appearance& appearance,
    std::optional<qint64> repairing = std::nullopt, bool searchFailed = false);

} // namespace PanelEmptyState
