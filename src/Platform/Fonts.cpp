/*
 * Builds UI and fixed-width fonts at a pixel size and weight, from the pinned family if one is
 * set, else from the desktop's font. The pins are globals read at each call, so a change affects
 * fonts made afterwards, not those already handed out.
 */
#include "Platform/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

namespace {

QString pinnedUi;
QString pinnedMonospace;

QFont sized(QFont font, double pixels, Fonts::Weight weight)
{
    // Rounds to whole pixels, 12.5 becoming 13, and stays at 1 or above because Qt rejects a pixel
    // size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(Fonts::qtWeight(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

QFont::Weight Fonts::qtWeight(Weight weight)
{
    switch (weight) {
    case Weight::Regular: return QFont::Normal;
    case Weight::Medium: return QFont::Medium;
    case Weight::Semibold: return QFont::DemiBold;
    case Weight::Bold: return QFont::Bold;
    }
    return QFont::Normal;
}

QFont Fonts::ui(double pixels, Weight weight)
{
    QFont base = pinnedUi.isEmpty() ? QGuiApplication::font() : QFont(pinnedUi);
    return sized(base, pixels, weight);
}

QFont Fonts::monospace(double pixels, Weight weight)
{
    QFont base = pinnedMonospace.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(pinnedMonospace);
    base.setStyleHint(QFont::Monospace);
    return sized(base, pixels, weight);
}

void Fonts::setFamilies(const QString& uiFamily, const QString& monospaceFamily)
{
    pinnedUi = uiFamily;
    pinnedMonospace = monospaceFamily;
}
