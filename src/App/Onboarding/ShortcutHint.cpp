/*
 * Paints a one-line hint that cross-fades when its pressed state flips. setPressed changes the
 * state first and then runs swap_ from 0 to 1, and each step of that animation triggers a repaint.
 * paintEvent draws the opposite state with whatever visibility the current one has not yet gained,
 * so no copy of the old hint is kept. The text also serves as the accessible name, which is
 * renewed whenever the state or the taken shortcut changes.
 */
#include "App/Onboarding/ShortcutHint.h"

#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/SpringAnimation.h"
#include "Panel/Views/GlyphSet.h"
#include "Platform/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double topPadding = 10;
constexpr double fontSize = 12;
constexpr double symbolGap = 5;
constexpr double hiddenScale = 0.94;
} // namespace

QString ShortcutHint::waitingText()
{
    return tr("Try it now — press it.");
}

QString ShortcutHint::doneText()
{
    return tr("That is the whole app.");
}

QString ShortcutHint::takenText(const QString& shortcut)
{
    return tr("Another app already uses %1, so it does not open Tavrix.").arg(shortcut);
}

void ShortcutHint::setTaken(const QString& shortcut)
{
    // An empty string returns the hint to the waiting text. Once pressed, the done text takes
    // precedence over this value.
    taken_ = shortcut;
    setAccessibleName(currentText());
    updateGeometry();
    update();
}

ShortcutHint::ShortcutHint(bool pressed, const Appearance& appearance, QWidget* parent)
    : QWidget(parent), pressed_(pressed), appearance_(appearance), swap_(new SpringAnimation(this))
{
    // Starts fully shown, so the first paint does not fade in.
    swap_->setValue(1);
    connect(swap_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setAccessibleName(currentText());
}

void ShortcutHint::setPressed(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    setAccessibleName(currentText());
    // animateTo starts from the current value, so the reset to 0 has to come first. Under Reduce
    // Motion the value then jumps straight to 1.
    swap_->setValue(0);
    swap_->animateTo(1, OnboardingModel::summonSpring(), 0, appearance_.reduceMotion);
}

void ShortcutHint::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

QSize ShortcutHint::sizeHint() const
{
    const QFontMetricsF metrics(Fonts::ui(fontSize, Fonts::Weight::Medium));
    // The done text is measured even before the press, so that it already has room when the swap
    // begins. The medium weight is used for both texts.
    const double width = fontSize + symbolGap + std::max(metrics.horizontalAdvance(pressed_ ? waitingText() : currentText()),
                                                         metrics.horizontalAdvance(doneText()));
    return QSize(int(std::ceil(width)) + 4, int(std::ceil(topPadding + metrics.height())));
}

void ShortcutHint::paintHint(QPainter& painter, bool pressed, double visibility) const
{
    if (visibility <= 0)
        return;
    const QFont font = Fonts::ui(fontSize, pressed ? Fonts::Weight::Medium : Fonts::Weight::Regular);
    // The taken state only matters for the unpressed hint, including when that hint is fading out
    // after a press.
    const bool taken = !pressed && !taken_.isEmpty();
    const QString text = pressed ? doneText() : taken ? takenText(taken_) : waitingText();
    const QColor colour = pressed ? OnboardingColors::success()
                        : taken   ? appearance_.level(Appearance::Level::Secondary)
                                  : appearance_.level(Appearance::Level::Tertiary);
    const QFontMetricsF metrics(font);
    const double width = fontSize + symbolGap + metrics.horizontalAdvance(text);
    const double lineHeight = metrics.height();
    const QPointF centre(this->width() / 2.0, topPadding + lineHeight / 2);
    // At half visibility the scale is 0.94 + 0.06 × 0.5 = 0.97. A visibility above 1 enlarges the
    // hint slightly, while the opacity below is clamped.
    const double scale = hiddenScale + (1 - hiddenScale) * visibility;

    painter.save();
    painter.setOpacity(std::clamp(visibility, 0.0, 1.0));
    // With the origin at the hint's centre, scaling shrinks it evenly towards the middle; all
    // coordinates after this are relative to that point.
    painter.translate(centre);
    painter.scale(scale, scale);
    const double left = -width / 2;
    paintGlyph(painter, QRectF(left, -fontSize / 2, fontSize, fontSize),
               pressed ? u"checkmark.circle.fill" : taken ? u"exclamationmark.triangle.fill" : u"hand.point.up.left", fontSize,
               pressed ? GlyphWeight::Medium : GlyphWeight::Regular, colour);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(left + fontSize + symbolGap, -lineHeight / 2, width, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void ShortcutHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double shown = swap_->value();
    // From a value of 1 upwards the old hint is gone and only the current one is painted.
    if (shown < 1)
        paintHint(painter, !pressed_, 1 - shown);
    paintHint(painter, pressed_, shown);
}
