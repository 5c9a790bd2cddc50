#include "Panel/Views/RoundedShape.h"

#include <algorithm>

double RoundedShape::effectiveRadius(const QRectF& rect, double radius)
{
    const double shorter = std::min(rect.width(), rect.height());
    return std::clamp(radius, 0.0, std::max(0.0, shorter / (2 * cornerExtent)));
}

QPainterPath RoundedShape::continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const double r = effectiveRadius(rect, radius);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const double l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    // One corner is three cubic segments; the points are given for the top-right corner as offsets
    // (along the edge, away from it) and mirrored for the others.
    struct Segment { double c1a, c1b, c2a, c2b, ea, eb; };
    static constexpr Segment corner[3] = {
        {1.08849323, 0.0, 0.86840689, 0.02022493, 0.66993427, 0.06549600},
        {0.37282073, 0.16280607, 0.16280607, 0.37282073, 0.06549600, 0.66993427},
        {0.02022493, 0.86840689, 0.0, 1.08849323, 0.0, cornerExtent},
    };
    // (x, y) of a point `a` from the corner along the incoming edge and `b` along the outgoing one.
    auto emit = [&](auto point) {
        for (const Segment& s : corner)
            path.cubicTo(point(s.c1a, s.c1b), point(s.c2a, s.c2b), point(s.ea, s.eb));
    };
    path.moveTo(l + cornerExtent * r, t);
    path.lineTo(rt - cornerExtent * r, t);
    emit([&](double a, double bb) { return QPointF(rt - a * r, t + bb * r); });
    path.lineTo(rt, b - cornerExtent * r);
    emit([&](double a, double bb) { return QPointF(rt - bb * r, b - a * r); });
    path.lineTo(l + cornerExtent * r, b);
    emit([&](double a, double bb) { return QPointF(l + a * r, b - bb * r); });
    path.lineTo(l, t + cornerExtent * r);
    emit([&](double a, double bb) { return QPointF(l + bb * r, t + a * r); });
    path.closeSubpath();
    return path;
}

QPainterPath RoundedShape::capsule(const QRectF& rect)
{
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath RoundedShape::insetContinuousRoundedRect(const QRectF& rect, double radius, double inset)
{
    return continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset));
}
