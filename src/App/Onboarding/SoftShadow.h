#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;
class QPainterPath;

// The shadow of any shape: the shape's alpha, blurred, in one colour, painted behind it. Used by the
// onboarding's pictures, whose shadows grow while they enter (so nothing is cached).
namespace SoftShadow {

// `shape`'s alpha, widened by `radius` on every side and blurred with a Gaussian of σ = radius / 2
// (three box passes), filled with `colour`. Same pixel density as `shape`.
QImage render(const QImage& shape, double radius, const QColor& colour);

// Paints the shadow of `shape` drawn at `topLeft` (logical coordinates), moved by `offset`.
void paint(QPainter& painter, const QImage& shape, QPointF topLeft, double radius, const QColor& colour,
           QPointF offset);

// The same for a filled path given in the painter's coordinates (its silhouette is made at `devicePixelRatio`).
void paintPath(QPainter& painter, const QPainterPath& path, double radius, const QColor& colour, QPointF offset,
               double devicePixelRatio);

} // namespace SoftShadow
