#include "App/Onboarding/MenuBarArt.h"

#include "App/Onboarding/GlassTile.h"
#include "App/Onboarding/Motion.h"
#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/SoftShadow.h"
#include "Panel/Views/BrandMark.h"
#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/RoundedShape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {

constexpr double cornerRadius = 12;
constexpr double barPadding = 16;
constexpr double barSpacing = 15;
constexpr double symbolSize = 12;
constexpr double itemBox = 26;

QColor srgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

void radialWash(QPainter& painter, const QRectF& rect, QPointF unitCentre, double radius, QColor colour)
{
    QRadialGradient gradient(rect.left() + unitCentre.x() * rect.width(), rect.top() + unitCentre.y() * rect.height(),
                             radius);
    QColor clear = colour;
    clear.setAlpha(0);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, clear);
    painter.fillRect(rect, gradient);
}

} // namespace

MenuBarArt::MenuBarArt(const Appearance& appearance, QWidget* parent)
    : ArtWidget(Motion::entrance(), delay, appearance, parent)
{
}

void MenuBarArt::paintDesktop(QPainter& painter, const QRectF& rect) const
{
    QLinearGradient base(rect.topLeft(), rect.bottomRight());
    base.setColorAt(0, srgb(0.55, 0.69, 0.94));
    base.setColorAt(1, srgb(0.84, 0.89, 0.99));
    painter.fillRect(rect, base);
    radialWash(painter, rect, QPointF(0.24, 0.90), 150, srgb(1, 1, 1, 0.55));
    radialWash(painter, rect, QPointF(0.92, 0.15), 170, srgb(0.42, 0.55, 0.93, 0.5));
}

void MenuBarArt::paintBar(QPainter& painter, const QRectF& rect, double p) const
{
    glassTile(painter, rect, 0, false, appearance());
    // From the right end: Tavrix's item, then the four status symbols.
    double x = rect.right() - barPadding - itemBox;
    const double midY = rect.center().y();
    const QRectF item(x, midY - itemBox / 2, itemBox, itemBox);

    const double circle = lerp(20, 26, p);
    painter.save();
    painter.setOpacity(std::clamp(p, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(OnboardingColors::accent(appearance(), 0.2));
    painter.drawEllipse(QRectF(item.center().x() - circle / 2, midY - circle / 2, circle, circle));
    painter.restore();

    const double markScale = reduceMotion() ? 1 : lerp(0.86, 1, p);
    painter.save();
    painter.translate(item.center());
    painter.scale(markScale, markScale);
    paintBrandMark(painter, QRectF(-itemBox / 2, -itemBox / 2, itemBox, itemBox), BrandMark{14},
                   appearance().level(Appearance::Level::Primary));
    painter.restore();

    const char16_t* symbols[] = {u"switch.2", u"magnifyingglass", u"battery.100", u"wifi"};
    for (const char16_t* symbol : symbols) {
        x -= barSpacing + symbolSize;
        paintGlyph(painter, QRectF(x, midY - symbolSize / 2, symbolSize, symbolSize), symbol, symbolSize,
                   GlyphWeight::Regular, appearance().level(Appearance::Level::Secondary));
    }
}

void MenuBarArt::paintArt(QPainter& painter, QPointF centre, double p)
{
    const double height = barHeight + desktopHeight;
    const QRectF frame(centre.x() - width / 2, centre.y() - height / 2, width, height);
    const QPainterPath shape = RoundedShape::continuousRoundedRect(frame, cornerRadius);

    SoftShadow::paintPath(painter, shape, 16, QColor::fromRgbF(0, 0, 0, 0.18f), QPointF(0, 8), devicePixelRatioF());

    painter.save();
    painter.setClipPath(shape);
    paintDesktop(painter, QRectF(frame.left(), frame.top() + barHeight, width, desktopHeight));
    paintBar(painter, QRectF(frame.left(), frame.top(), width, barHeight), p);
    painter.restore();
}
