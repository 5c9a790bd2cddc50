#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "Platform/Appearance.h"

// One key hint: the key to press, then what it does ("↵ Paste"). Always drawn whole, at its own size.
struct KeyHint {
    static constexpr double spacing = 4;

    QString key;
    QString label;

    bool operator==(const KeyHint&) const = default;

    static QFont keyFont();   // 11 medium, tertiary
    static QFont labelFont(); // the caption style
    // Its ideal size: never truncated or wrapped.
    QSizeF size() const;
};

// Draws `hint` with its left edge at `origin.x()`, centred vertically on `origin.y()`.
void paintKeyHint(QPainter& painter, const QPointF& origin, const KeyHint& hint, const Appearance& appearance);

// A baseline that centres one line of `font` vertically on `centreY`.
double centredBaseline(const QFont& font, double centreY);
