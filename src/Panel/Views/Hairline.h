#pragma once

#include <QPainter>
#include <QRectF>

#include "Platform/Appearance.h"

// The one-pixel separator line in the separator colour: horizontal lines take the offered width,
// vertical ones the offered height.
struct Hairline {
    static constexpr double thickness = 1;

    Qt::Orientation axis = Qt::Horizontal;

    // The line inside the space offered to it, along its top (horizontal) or left (vertical) edge.
    QRectF frame(const QRectF& offered) const;
};

void paintHairline(QPainter& painter, const QRectF& offered, const Hairline& line, const Appearance& appearance);
