/*
 * Draws a switch whose knob position is a spring value, 0 for off and 1 for on. A setChecked()
 * from code reaches checkStateSet(), which gives the spring its new target, and each value the
 * spring reports asks for a repaint. Painting reads that value for both the knob's place and the
 * track's colour, so the two move together. Changes of appearance or backdrop only repaint and
 * leave the spring alone.
 */
#include "App/Onboarding/ToggleSwitch.h"

#include "App/Onboarding/Motion.h"
#include "App/Onboarding/OnboardingButton.h"
#include "App/Onboarding/FocusRing.h"
#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/SpringAnimation.h"
#include "Panel/Views/RoundedShape.h"

#include <QKeyEvent>
#include <QPainter>

ToggleSwitch::ToggleSwitch(const Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent), appearance_(appearance), knob_(new SpringAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab alone gives the switch the focus; a click works it without taking the focus from
    // elsewhere.
    setFocusPolicy(Qt::TabFocus);
    connect(knob_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

void ToggleSwitch::setBackdrop(const QColor& backdrop)
{
    backdrop_ = backdrop;
    update();
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event)
{
    // Only Space works the switch. Return goes on to the window (the card's primary button), so that a
    // Return meant to finish never turns a setting on on the way.
    if (OnboardingButton::isActivationKey(*event)) {
        // An ignored key event is passed on to the parent widget, which is how Return gets past
        // the switch.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::checkStateSet()
{
    // The last argument is true under reduced motion and while the switch is hidden, when there is
    // no movement to show.
    knob_->animateTo(isChecked() ? 1 : 0, Motion::state(), 0, appearance_.reduceMotion || !isVisible());
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // At the size hint of 36 x 22 the inset of 3 on each side leaves 30 x 16 for the track, while
    // the focus ring follows the widget's whole rectangle.
    const QRectF track = QRectF(rect()).adjusted(ringMargin + 1, ringMargin + 1, -ringMargin - 1, -ringMargin - 1);
    if (hasFocus())
        FocusRing::paint(painter, RoundedShape::capsule(QRectF(rect())),
                         FocusRing::against(OnboardingColors::accent(appearance_),
                             {appearance_.windowBackground, backdrop_.value_or(appearance_.windowBackground)}));
    // A spring can run past its ends, so the colour mix uses a clamped value. The knob below uses
    // the raw one and may overshoot a little.
    const double on = std::clamp(knob_->value(), 0.0, 1.0);
    QColor off = appearance_.level(Appearance::Level::Primary);
    off.setAlphaF(0.14f);
    const QColor accent = OnboardingColors::accent(appearance_);
    const QColor fill = OnboardingColors::mix(off, accent, on);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(RoundedShape::capsule(track));
    // With a track 16 high the knob is 14 across and travels 30 - 14 - 2 = 14, which leaves a gap
    // of 1 at either end.
    const double knobSize = track.height() - 2;
    const double x = track.left() + 1 + (track.width() - knobSize - 2) * knob_->value();
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 1, knobSize, knobSize));
}
