/*
 * Measures, animates and paints a single key. land() starts the spring animation, whose value
 * paint() turns into scale and opacity; the pressed amount comes from the caller on each paint. A
 * Keycap is not a widget, so its owner must repaint when changed() is emitted.
 */
#include "App/Onboarding/Keycap.h"

#include "App/Onboarding/GlassTile.h"
#include "App/Onboarding/Motion.h"
#include "App/Onboarding/SoftShadow.h"
#include "App/Onboarding/SpringAnimation.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

double lerp(double from, double to, double t)
{
    return from + (to - from) * t;
}

} // namespace

QFont Keycap::labelFont()
{
    return Fonts::ui(19, Fonts::Weight::Medium);
}

double Keycap::widthFor(const QString& label)
{
    // A label 20.3 points wide needs 21 + 24 = 45 and gets the minimum of 46; one of 30 gets 54.
    return std::max(side, std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(label)) + 2 * labelPadding);
}

Keycap::Keycap(const QString& label, int index, QObject* parent)
    : QObject(parent), label_(label), index_(index), landing_(new SpringAnimation(this))
{
    connect(landing_, &SpringAnimation::valueChanged, this, &Keycap::changed);
}

double Keycap::landing() const
{
    return landing_->value();
}

void Keycap::land(bool reduceMotion)
{
    // Set when the landing starts, not when it ends; landing() tells how far it has come.
    landed_ = true;
    reduceMotion_ = reduceMotion;
    // The delay staggers the keys: index 0 waits 0.18 s, index 2 waits 0.32 s.
    landing_->animateTo(1, Motion::entrance(), landingDelay(index_), reduceMotion);
}

void Keycap::finishLanding()
{
    landed_ = true;
    landing_->setValue(1);
}

void Keycap::paint(QPainter& painter, QPointF centre, double pressed, const Appearance& appearance) const
{
    const double l = landing();
    if (l <= 0)
        return;
    const double width = widthFor(label_);
    const double start = reduceMotion_ ? 1 : 0.7;
    // Halfway through the landing an unpressed key is at 0.85; landed and fully pressed it is at
    // 1.06. Under Reduce Motion the growth from 0.7 goes, but the pressed growth stays.
    const double scale = lerp(start, 1 + 0.06 * pressed, l);
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.setOpacity(std::min(l, 1.0));
    const QRectF key(-width / 2, -side / 2, width, side);

    // The shadow is made for the pixel density of the paint device, or for 1 when the painter has
    // none.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    SoftShadow::paintPath(painter, RoundedShape::continuousRoundedRect(key, cornerRadius), lerp(7, 10, pressed),
                          QColor::fromRgbF(0, 0, 0, float(lerp(0.14, 0.20, pressed))), QPointF(0, 4), dpr);
    glassTile(painter, key, cornerRadius, pressed > 0.5, appearance);
    painter.setFont(labelFont());
    painter.setPen(appearance.level(Appearance::Level::Primary));
    painter.drawText(key, Qt::AlignCenter | Qt::TextSingleLine, label_);
    painter.restore();
}
