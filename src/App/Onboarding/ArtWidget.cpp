/*
 * Plays a one-time entrance and draws the picture from its progress. The first show event starts
 * the spring animation, each change of its value schedules a repaint, and paintEvent() hands the
 * current value to the subclass's paintArt().
 */
#include "App/Onboarding/ArtWidget.h"

#include "App/Onboarding/SpringAnimation.h"

#include <QPainter>

ArtWidget::ArtWidget(const Spring& spring, double delaySeconds, const Appearance& appearance, QWidget* parent)
    : QWidget(parent), spring_(spring), delay_(delaySeconds), appearance_(appearance), state_(new SpringAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(state_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

double ArtWidget::progress() const
{
    return state_->value();
}

void ArtWidget::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

void ArtWidget::finishEntrance()
{
    // Marked as started, so that a first show after this does not play the entrance.
    started_ = true;
    state_->setValue(1);
}

void ArtWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_)
        return;
    started_ = true;
    startEntrance();
}

void ArtWidget::startEntrance()
{
    // Under Reduce Motion the state still animates: fades, shadows and glows keep their motion.
    state_->animateTo(1, spring_, delay_);
}

void ArtWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The centre is taken in floating point: a width of 101 gives 50.5, where the integer
    // rectangle would give 50.
    paintArt(painter, QRectF(rect()).center(), progress());
}
