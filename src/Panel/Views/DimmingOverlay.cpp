/*
 * Paints translucent black over the widget's rounded rectangle and turns a left press into a
 * callback. setDimming stores the look for the next paintEvent, while setTakesClicks decides
 * separately whether presses arrive at all, so a change to one leaves the other as it was.
 */
#include "Panel/Views/DimmingOverlay.h"

#include <QMouseEvent>
#include <QPainter>

#include "Panel/Views/RoundedShape.h"

DimmingOverlay::DimmingOverlay(std::function<void()> onClick, QWidget* parent)
    : QWidget(parent)
    , onClick_(std::move(onClick))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setTakesClicks(false);
}

void DimmingOverlay::setDimming(double opacity, double cornerRadius)
{
    if (opacity == opacity_ && cornerRadius == radius_)
        return;
    opacity_ = opacity;
    radius_ = cornerRadius;
    update();
}

void DimmingOverlay::setTakesClicks(bool takes)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
}

void DimmingOverlay::paintEvent(QPaintEvent*)
{
    if (opacity_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor black(Qt::black);
    black.setAlphaF(float(opacity_));
    painter.fillPath(RoundedShape::continuousRoundedRect(rect(), radius_), black);
}

void DimmingOverlay::mousePressEvent(QMouseEvent* event)
{
    // A press that lands here is consumed whatever its button, so it does not travel on to the
    // parent widget.
    event->accept();
    if (event->button() == Qt::LeftButton && onClick_)
        onClick_();
}
