#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "Platform/Appearance.h"

// The product mark ("MenuBarGlyph"), a one-colour shape drawn at a given height with its own aspect
// ratio. Without its resource, or with one that does not load, it has no size and draws nothing.
struct BrandMark {
    static QString defaultResource() { return QStringLiteral(":/MenuBarGlyph.svg"); }

    double height = 0;
    QString resource = defaultResource();

    QSizeF size() const;
};

// Draws the mark centred in `frame` in `colour` (the quaternary level unless a caller says otherwise).
void paintBrandMark(QPainter& painter, const QRectF& frame, const BrandMark& mark, const QColor& colour);
QColor brandMarkColor(const Appearance& appearance);
