/*
 * Paints a rounded patch of desktop that holds either a panel with a tray or an app launcher card.
 * paintArt draws the shadow, clips to the rounded frame, paints the desktop and then one of the
 * two scenes, chosen by the tray place. Both scenes take the position of the highlighted item from
 * tavrixItem, so the geometry told to callers and the drawing agree. The progress p changes only
 * that item and its highlight.
 */
#include "App/Onboarding/MenuBarArt.h"

#include "App/Onboarding/AppIcon.h"
#include "App/Onboarding/Motion.h"
#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/SoftShadow.h"
#include "Panel/Views/BrandMark.h"
#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {

constexpr double cornerRadius = 12;
constexpr double panelPadding = 10;
constexpr double traySpacing = 12;
constexpr double symbolSize = 12;
constexpr double itemBox = 24;
constexpr double clockWidth = 34;
constexpr double launcherWidth = 250;
constexpr double fieldHeight = 30;
constexpr double resultHeight = 34;

QColor srgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// The centre is given in fractions of the rectangle, the radius in painter units: (0.24, 0.90) in
// a 360 by 126 frame lies at (86.4, 113.4).
void radialWash(QPainter& painter, const QRectF& rect, QPointF unitCentre, double radius, QColor colour)
{
    QRadialGradient gradient(rect.left() + unitCentre.x() * rect.width(), rect.top() + unitCentre.y() * rect.height(),
                             radius);
    QColor clear = colour;
    // Both stops share one colour and differ only in alpha. Past the radius the gradient keeps its
    // last, transparent stop, so filling the whole rectangle changes nothing there.
    clear.setAlpha(0);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, clear);
    painter.fillRect(rect, gradient);
}

// Any place other than the top panel gets the bottom edge, so the case without a tray must be
// sorted out before: tavrixItem returns early and paintArt picks the launcher.
QRectF panelRect(TrayPlace place, const QRectF& frame)
{
    const double top = place == TrayPlace::topPanel ? frame.top() : frame.bottom() - MenuBarArt::panelHeight;
    return QRectF(frame.left(), top, frame.width(), MenuBarArt::panelHeight);
}

// Field and result row are centred as one block 64 high: in a frame 126 high the field runs from
// 31 to 61 and the result row ends at 95.
QRectF launcherField(const QRectF& frame)
{
    const double top = frame.center().y() - (fieldHeight + resultHeight) / 2;
    return QRectF(frame.center().x() - launcherWidth / 2, top, launcherWidth, fieldHeight);
}

} // namespace

MenuBarArt::MenuBarArt(TrayPlace place, const Appearance& appearance, QWidget* parent)
    : ArtWidget(Motion::entrance(), delay, appearance, parent), place_(place)
{
}

QRectF MenuBarArt::tavrixItem(TrayPlace place, const QRectF& frame)
{
    if (place == TrayPlace::none) {
        const QRectF field = launcherField(frame);
        return QRectF(field.left() + 8, field.bottom() + (resultHeight - itemBox) / 2, itemBox, itemBox);
    }
    // Counted inwards from the right edge past padding, clock and spacing: in a frame 360 wide,
    // 360 - 10 - 34 - 12 = 304, so the item spans 280 to 304.
    const QRectF panel = panelRect(place, frame);
    const double right = panel.right() - panelPadding - clockWidth - traySpacing;
    return QRectF(right - itemBox, panel.center().y() - itemBox / 2, itemBox, itemBox);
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

void MenuBarArt::paintMark(QPainter& painter, const QRectF& item, double p, const QColor& colour) const
{
    // The disc grows while it fades in: at p = 0.5 it is 21 across. Its opacity is clamped because
    // a painter's opacity must lie between 0 and 1, and the save and restore keep that opacity off
    // the mark.
    const double circle = lerp(18, 24, p);
    painter.save();
    painter.setOpacity(std::clamp(p, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(OnboardingColors::accent(appearance(), 0.35));
    painter.drawEllipse(QRectF(item.center().x() - circle / 2, item.center().y() - circle / 2, circle, circle));
    painter.restore();

    // Reduced motion keeps the mark at full size; the disc behind it still follows p.
    const double markScale = reduceMotion() ? 1 : lerp(0.86, 1, p);
    painter.save();
    // With the origin moved to the item's centre first, the scale works about that centre and the
    // mark grows in place.
    painter.translate(item.center());
    painter.scale(markScale, markScale);
    paintBrandMark(painter, QRectF(-item.width() / 2, -item.height() / 2, item.width(), item.height()), BrandMark{13},
                   colour);
    painter.restore();
}

void MenuBarArt::paintPanel(QPainter& painter, const QRectF& frame, double p) const
{
    // A dark panel, as the desktops' stock panels are, with a launcher and two windows at the start and
    // the tray and the clock at the end.
    const QRectF panel = panelRect(place_, frame);
    painter.fillRect(panel, srgb(0.12, 0.13, 0.16, 0.92));
    const QColor ink = srgb(1, 1, 1, 0.85);
    const QColor faint = srgb(1, 1, 1, 0.14);
    const double midY = panel.center().y();

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Two cells and a gap make a block 12 by 12 centred on midY, with rows starting at midY - 6
    // and midY + 1.
    const double cell = 5, gap = 2;
    const double gridLeft = panel.left() + panelPadding;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            painter.drawRoundedRect(QRectF(gridLeft + column * (cell + gap), midY - cell - gap / 2 + row * (cell + gap),
                                           cell, cell), 1, 1);
    double x = gridLeft + 2 * cell + gap + traySpacing;
    for (int window = 0; window < 2; ++window) {
        painter.setBrush(window == 0 ? srgb(1, 1, 1, 0.24) : faint);
        painter.drawPath(RoundedShape::continuousRoundedRect(QRectF(x, midY - 9, 64, 18), 4));
        x += 64 + 6;
    }

    painter.setFont(Fonts::ui(11, Fonts::Weight::Medium));
    painter.setPen(ink);
    const QRectF clock(panel.right() - panelPadding - clockWidth, panel.top(), clockWidth, panel.height());
    painter.drawText(clock, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("10:24"));

    const QRectF item = tavrixItem(place_, frame);
    paintMark(painter, item, p, ink);
    // The symbols are placed leftwards from the item, so the list runs from right to left: with
    // the item at 280 the battery starts at 256 and the wifi at 232.
    double symbolX = item.left();
    for (const char16_t* symbol : {u"battery.100", u"wifi"}) {
        symbolX -= traySpacing + symbolSize;
        paintGlyph(painter, QRectF(symbolX, midY - symbolSize / 2, symbolSize, symbolSize), symbol, symbolSize,
                   GlyphWeight::Regular, ink);
    }
}

void MenuBarArt::paintLauncher(QPainter& painter, const QRectF& frame, double p) const
{
    // The desktop's app launcher: "tavrix" typed, Tavrix the one result.
    const QRectF field = launcherField(frame);
    const QRectF card(field.left(), field.top(), field.width(), fieldHeight + resultHeight);
    const QPainterPath shape = RoundedShape::continuousRoundedRect(card, 8);
    SoftShadow::paintPath(painter, shape, 10, QColor::fromRgbF(0, 0, 0, 0.16f), QPointF(0, 4), devicePixelRatioF());
    painter.setPen(Qt::NoPen);
    painter.setBrush(appearance().windowBackground);
    painter.drawPath(shape);
    painter.fillRect(QRectF(field.left() + 1, field.bottom(), field.width() - 2, 1), appearance().separator);

    const QColor primary = appearance().level(Appearance::Level::Primary);
    paintGlyph(painter, QRectF(field.left() + 10, field.center().y() - 6, 12, 12), u"magnifyingglass", 12,
               GlyphWeight::Regular, appearance().level(Appearance::Level::Secondary));
    painter.setFont(Fonts::ui(13));
    painter.setPen(primary);
    painter.drawText(QRectF(field.left() + 30, field.top(), field.width() - 40, field.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("tavrix"));

    // The highlight leaves 4 free at the row's sides and 3 above and below. Only it fades with p;
    // the icon and the label come after the restore and keep the painter's own opacity.
    const QRectF result(field.left() + 4, field.bottom() + 3, field.width() - 8, resultHeight - 6);
    painter.save();
    painter.setOpacity(std::clamp(p, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(OnboardingColors::accent(appearance(), 0.16));
    painter.drawPath(RoundedShape::continuousRoundedRect(result, 6));
    painter.restore();

    const QRectF item = tavrixItem(place_, frame);
    const double iconScale = reduceMotion() ? 1 : lerp(0.86, 1, p);
    // The image is fetched at the fixed size 20 and scaled while drawing, from 17.2 at p = 0 to 20
    // at p = 1, around the item's centre.
    const double iconSide = 20 * iconScale;
    const QImage icon = AppIcon::image(20, devicePixelRatioF());
    painter.drawImage(QRectF(item.center().x() - iconSide / 2, item.center().y() - iconSide / 2, iconSide, iconSide),
                      icon);
    painter.setFont(Fonts::ui(12, Fonts::Weight::Medium));
    painter.setPen(primary);
    painter.drawText(QRectF(item.right() + 8, result.top(), result.width() - itemBox - 20, result.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavrix"));
}

void MenuBarArt::paintArt(QPainter& painter, QPointF centre, double p)
{
    const QRectF frame(centre.x() - width / 2, centre.y() - height / 2, width, height);
    const QPainterPath shape = RoundedShape::continuousRoundedRect(frame, cornerRadius);

    // The shadow reaches outside the shape, so it is painted before the clip is set, which would
    // cut it off.
    SoftShadow::paintPath(painter, shape, 16, QColor::fromRgbF(0, 0, 0, 0.18f), QPointF(0, 8), devicePixelRatioF());

    painter.save();
    painter.setClipPath(shape);
    paintDesktop(painter, frame);
    if (place_ == TrayPlace::none)
        paintLauncher(painter, frame, p);
    else
        paintPanel(painter, frame, p);
    painter.restore();
}
