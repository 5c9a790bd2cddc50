/*
 * Paints a lock over a blurred glow, both driven by the one progress value of the entrance spring.
 * lockImage() builds the lock as a separate image, because its gradient is applied through the
 * symbol's coverage and its shadow is cast from that image. paintArt() then places glow, shadow
 * and lock around the same centre.
 */
#include "App/Onboarding/PrivacyArt.h"

#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/SoftShadow.h"
#include "Panel/Views/GlyphSet.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr double glowBlur = 12;
}

const Spring& PrivacyArt::shutSpring()
{
    static const Spring spring{0.55, 0.68};
    return spring;
}

PrivacyArt::PrivacyArt(const Appearance& appearance, QWidget* parent)
    : ArtWidget(shutSpring(), delay, appearance, parent)
{
}

QImage PrivacyArt::lockImage(double pixels, double devicePixelRatio)
{
    // Rounded up so that no edge is lost: 78 points at ratio 1.25 are 97.5 pixels, so the image
    // gets 98.
    const int side = int(std::ceil(pixels * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter is opened, so that everything below is measured in points.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, pixels, pixels);
    paintGlyph(painter, frame, u"lock.fill", pixels, GlyphWeight::Regular, Qt::white);
    // The symbol is a mask: keep its coverage, take the colour from the gradient.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(0.36f, 0.68f, 0.99f));
    fill.setColorAt(1, QColor::fromRgbF(0.03f, 0.45f, 0.87f));
    painter.fillRect(frame, fill);
    return image;
}

void PrivacyArt::paintArt(QPainter& painter, QPointF centre, double p)
{
    if (p <= 0)
        return;
    const double dpr = devicePixelRatioF();
    // The spring can overshoot 1. Opacity is capped there, but the sizes follow: at p = 1.1 the
    // glow is 154 wide and the lock's scale 1.02.
    const double opacity = std::min(p, 1.0);
    painter.save();
    painter.setOpacity(opacity);

    // The glow: an accent disc, blurred, widening from 110 to 150 points.
    const double glow = lerp(110, 150, p);
    QPainterPath disc;
    disc.addEllipse(QRectF(centre.x() - glow / 2, centre.y() - glow / 2, glow, glow));
    SoftShadow::paintPath(painter, disc, glowBlur, OnboardingColors::accent(appearance(), 0.14), QPointF(), dpr);

    // The lock, with its accent shadow, growing from 80 % unless motion is reduced.
    const double scale = reduceMotion() ? 1 : lerp(0.8, 1, p);
    const QImage lock = lockImage(lockSize, dpr);
    // With the origin at the centre, the lock and its shadow grow evenly to all sides.
    painter.translate(centre);
    painter.scale(scale, scale);
    const QPointF topLeft(-lockSize / 2, -lockSize / 2);
    SoftShadow::paint(painter, lock, topLeft, 18, OnboardingColors::accent(appearance(), 0.35), QPointF(0, 10));
    painter.drawImage(QRectF(topLeft, QSizeF(lockSize, lockSize)), lock);
    painter.restore();
}
