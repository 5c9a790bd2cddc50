#pragma once

#include <QColor>
#include <QPainterPath>
#include <initializer_list>

class QPainter;

// The ring a control that holds the keyboard focus draws: solid, 2 points wide, inside `outline` (the
// control's own shape). In the accent, except on a control filled with the accent, where an accent ring
// would not show: there in the fill's text colour, one ring's width inside the edge.
namespace FocusRing {

constexpr double width = 2;

void paint(QPainter& painter, const QPainterPath& outline, const QColor& colour);
// `wanted` (the accent), lightened over dark `backgrounds` or darkened over light ones until it differs
// from each of them (what the ring covers) by at least 3:1 in contrast, so it shows in either appearance.
QColor against(const QColor& wanted, std::initializer_list<QColor> backgrounds);

} // namespace FocusRing
