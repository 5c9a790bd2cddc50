/*
 * Draws one named glyph in a fixed square and looks its colour up at paint time, so a palette
 * change shows at the next repaint.
 */
#include "App/Settings/SettingsGlyph.h"

#include <QPainter>
#include <cmath>


SettingsGlyph::SettingsGlyph(const QString& name, double pointSize, std::optional<SettingsStyle::SystemColor> color,
                             QWidget* parent)
    : QWidget(parent)
    , name_(name)
    , pointSize_(pointSize)
    , color_(std::move(color))
{
    ensureGlyphResources();
    setFixedSize(sizeHint());
}

void SettingsGlyph::setGlyph(const QString& name, std::optional<SettingsStyle::SystemColor> color)
{
    name_ = name;
    color_ = std::move(color);
    // The size depends on the point size alone, so a new name or colour needs no new layout.
    update();
}

QColor SettingsGlyph::color() const
{
    return color_ ? SettingsStyle::system(*color_, palette()) : SettingsStyle::secondaryText(palette());
}

QSize SettingsGlyph::sizeHint() const
{
    // Rounded up so the square holds 1.3 times the glyph: 13 points give 16.9, hence 17 by 17.
    const int side = int(std::ceil(pointSize_ * 1.3));
    return {side, side};
}

void SettingsGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlyph(painter, QRectF(rect()), name_, pointSize_, GlyphWeight::Regular, color());
}
