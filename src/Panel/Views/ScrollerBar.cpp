/*
 * Draws a thumb for another scroll area's vertical scroll bar and turns mouse input into changes
 * of that bar. The bar holds the only scroll position: thumbRect() derives the thumb from it, and
 * dragTo() does the reverse. A change of value comes back as a signal that repaints the strip,
 * whichever side caused it. A press starts either a drag, while grab_ is set, or paging driven by
 * repeat_; the release ends both.
 */
#include "Panel/Views/ScrollerBar.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

ScrollerBar::ScrollerBar(QAbstractScrollArea& area, QWidget* parent)
    : QWidget(parent)
    , area_(&area)
    , bar_(area.verticalScrollBar())
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // The bar's signals do not tell when the area itself is shown or hidden; the event filter
    // does.
    area.installEventFilter(this);
    connect(bar_, &QScrollBar::rangeChanged, this, &ScrollerBar::updateVisibility);
    connect(bar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    repeat_.setSingleShot(false);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        // The timer starts with the longer first delay; from the first tick on it runs at the
        // short one.
        repeat_.setInterval(repeatMs);
        if (!pageTowardsPointer())
            repeat_.stop();
    });
    // Sets the first state, as the bar may have had its range before the signals were connected.
    updateVisibility();
}

void ScrollerBar::setColor(const QColor& colour)
{
    colour_ = colour;
    update();
}

QRectF ScrollerBar::track() const
{
    return QRectF(0, trackInset, width(), std::max(0.0, height() - 2 * trackInset));
}

QRectF ScrollerBar::thumbRect() const
{
    const int range = bar_->maximum() - bar_->minimum();
    const QRectF t = track();
    // The empty rect is the sign for painting, presses, drags and paging that there is nothing to
    // do. It also keeps the divisions below from a range of zero.
    if (range <= 0 || t.height() <= 0)
        return {};
    const double page = bar_->pageStep();
    // The thumb's share of the track is the page's share of the content. On a track of 200, page
    // 100 and range 300 give 50; range 9900 would give 2 and is raised to 24.
    const double length = std::min(t.height(), std::max(minimumThumb, t.height() * page / (range + page)));
    // The value is spread over the track less the thumb, so the thumb touches the end exactly at
    // the maximum. With a track of 200 from 2, a thumb of 50 and range 300, value 150 puts the top
    // at 77.
    const double top = t.top() + (t.height() - length) * (bar_->value() - bar_->minimum()) / range;
    return QRectF((width() - thumbWidth) / 2, top, thumbWidth, length);
}

void ScrollerBar::updateVisibility()
{
    // Shown as a part of the area: with it, and only while there is something to scroll.
    const bool needed = area_ && bar_->maximum() > bar_->minimum() && area_->isVisibleTo(area_->window());
    // Compares with this widget's own state relative to its parent, which holds even while the
    // window is not on screen, so setVisible runs only on a real change.
    if (needed != isVisibleTo(parentWidget()))
        setVisible(needed);
    update();
}

bool ScrollerBar::eventFilter(QObject* watched, QEvent* event)
{
    // These events report the area being shown or hidden within its parent. They are only watched
    // here and still reach the area.
    if (watched == area_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        updateVisibility();
    return QWidget::eventFilter(watched, event);
}

void ScrollerBar::paintEvent(QPaintEvent*)
{
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(thumb, thumbWidth / 2, thumbWidth / 2);
    painter.fillPath(path, colour_);
}

void ScrollerBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty())
        return;
    const double y = event->position().y();
    const bool jump = event->button() == Qt::MiddleButton
        || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (jump) {
        // The thumb's middle comes under the pointer, and the drag goes on from there.
        grab_ = thumb.height() / 2;
        dragTo(y);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The thumb takes presses across the strip's whole width.
    if (y >= thumb.top() && y <= thumb.bottom()) {
        // Keeps the grabbed point under the pointer; without it the thumb's top would jump there
        // on the first move.
        grab_ = y - thumb.top();
        return;
    }
    // Must be set before paging, which compares the thumb with it. The first page comes at once,
    // the next after the longer delay.
    heldAt_ = y;
    pageTowardsPointer();
    repeat_.start(firstRepeatMs);
}

void ScrollerBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a quick pair pages (or grabs) again, as the first did.
    mousePressEvent(event);
}

void ScrollerBar::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // A drag moves the thumb directly. While paging, only the target is updated, and the next tick
    // pages towards it.
    if (grab_)
        dragTo(event->position().y());
    else if (repeat_.isActive())
        heldAt_ = event->position().y();
}

void ScrollerBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    grab_.reset();
    repeat_.stop();
}

void ScrollerBar::wheelEvent(QWheelEvent* event)
{
    // As over the text: the area's scroll bar turns the wheel into lines.
    QCoreApplication::sendEvent(bar_, event);
}

void ScrollerBar::dragTo(double y)
{
    const QRectF thumb = thumbRect();
    const QRectF t = track();
    const double travel = t.height() - thumb.height();
    const int range = bar_->maximum() - bar_->minimum();
    // A thumb as long as the track has no way to travel, and the division below would be by zero.
    if (thumb.isEmpty() || travel <= 0)
        return;
    // The caller must have set grab_. With the track from 2, travel 150 and range 300, a pointer
    // at 87 holding the thumb 10 below its top gives top 77, then 75 / 150 × 300 = 150. Past
    // either end the thumb stops at the track's edge.
    const double top = std::clamp(y - *grab_, t.top(), t.top() + travel);
    bar_->setValue(bar_->minimum() + int(std::lround((top - t.top()) / travel * range)));
}

bool ScrollerBar::pageTowardsPointer()
{
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty())
        return false;
    // The thumb was read before the step, so true means that a page was sent. The tick that finds
    // the pointer within the thumb returns false, and that stops the timer.
    if (heldAt_ < thumb.top())
        bar_->triggerAction(QAbstractSlider::SliderPageStepSub);
    else if (heldAt_ > thumb.bottom())
        bar_->triggerAction(QAbstractSlider::SliderPageStepAdd);
    else
        return false;
    return true;
}
