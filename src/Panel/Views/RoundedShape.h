#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded rectangles with continuous corners: the curvature eases in from the straight edge instead of
// starting with a circular arc, so a corner reaches 1.528665 × radius along each edge.
namespace RoundedShape {

inline constexpr double cornerExtent = 1.528665;

// The radius actually drawn: reduced so that two corners fit along the shorter side.
double effectiveRadius(const QRectF& rect, double radius);
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// A pill: circular ends on the shorter axis.
QPainterPath capsule(const QRectF& rect);
// The same shape inset by `inset` on every side, its radius reduced alike (for strokes inside an edge).
QPainterPath insetContinuousRoundedRect(const QRectF& rect, double radius, double inset);

} // namespace RoundedShape
