/*
 * Links a widget's first show event to a delayed spring whose value feeds the widget's graphics
 * effect.
 */
#include "App/Onboarding/Staggered.h"

#include "App/Onboarding/EntranceEffect.h"
#include "App/Onboarding/Motion.h"
#include "App/Onboarding/SpringAnimation.h"

#include <QEvent>
#include <QWidget>

Staggered::Staggered(QWidget* target, int index, bool reduceMotion)
    : QObject(target),
      index_(index),
      effect_(new EntranceEffect(reduceMotion)),
      animation_(new SpringAnimation(this))
{
    target->setGraphicsEffect(effect_); // the widget owns the effect
    connect(animation_, &SpringAnimation::valueChanged, effect_, &EntranceEffect::setProgress);
    target->installEventFilter(this);
}

double Staggered::progress() const
{
    return effect_->progress();
}

void Staggered::finish()
{
    // Marking it shown keeps a later first show from replaying the entrance.
    shown_ = true;
    animation_->setValue(1);
}

bool Staggered::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        // Index 2 waits 0.11 s. The event is only observed, and the base class's answer lets it
        // reach the widget.
        animation_->animateTo(1, Motion::entrance(), delay(index_));
    }
    return QObject::eventFilter(watched, event);
}
