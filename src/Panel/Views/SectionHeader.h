#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

#include "Platform/Appearance.h"

// A time section's title in the result list: the caption style, 24 high, its text 20 from the list's
// edge in line with the row glyphs. It scrolls with the rows.
namespace SectionHeader {

inline constexpr double height = 24;
inline constexpr double padding = 20;

void paint(QPainter& painter, const QRectF& rect, const QString& title, const Appearance& appearance);

} // namespace SectionHeader
