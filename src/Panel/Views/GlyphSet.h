#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <QStringView>

// The symbols the windows draw (kind marks, chevrons, the search lens, settings and onboarding marks):
// our own monochrome SVGs, one per name and weight, recoloured at paint time. Main thread.
enum class GlyphWeight { Thin, Regular, Medium, Semibold };

// Draws the symbol `name` as a square of `pointSize` centred in `frame`, in `colour`. Renders are
// cached by name, size, weight, colour and pixel density. An unknown name draws nothing (logged once).
void paintGlyph(QPainter& painter, const QRectF& frame, QStringView name, double pointSize, GlyphWeight weight,
    const QColor& colour);

bool glyphExists(QStringView name);
// Every symbol name of the set.
QStringList glyphNames();
// The resource file of a symbol, e.g. ":/glyphs/link-regular.svg".
QString glyphResource(QStringView name, GlyphWeight weight);

// Registers the compiled-in resources (glyphs and the product mark); cheap after the first call.
void ensureGlyphResources();
