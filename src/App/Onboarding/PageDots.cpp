/*
 * Draws the page indicator from one moving number, the page position, which may lie between two
 * pages. setCurrent() changes the page and its accessible name at once and lets the spring carry
 * the position after it. Each new spring value asks for a repaint, and paintEvent() derives the
 * widths and colours of the capsules from that value.
 */
#include "App/Onboarding/PageDots.h"

#include "App/Onboarding/Motion.h"
#include "App/Onboarding/OnboardingColors.h"
#include "App/Onboarding/SpringAnimation.h"
#include "Panel/Views/RoundedShape.h"

#include <QPainter>
#include <cmath>

namespace {

// How much dot i is the current one while the page position is `position`: 1 on it, 0 a page away.
double currentness(int i, double position)
{
    // At position 1.25, dot 1 gets 0.75, dot 2 gets 0.25 and the others 0.
    return std::clamp(1 - std::abs(i - position), 0.0, 1.0);
}

} // namespace

PageDots::PageDots(int count, int current, const Appearance& appearance, QWidget* parent)
    : QWidget(parent), count_(std::max(count, 0)), current_(current), appearance_(appearance),
      position_(new SpringAnimation(this))
{
    position_->setValue(current);
    connect(position_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setAccessibleName(accessibleText(current_, count_));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString PageDots::accessibleText(int current, int count)
{
    return tr("Step %1 of %2").arg(current + 1).arg(count);
}

QList<QRectF> PageDots::dotRects(int count, double position)
{
    QList<QRectF> rects;
    double x = 0;
    for (int i = 0; i < count; ++i) {
        // Two neighbours share the extra 12: at 1.25 they are 15 and 9 wide, together 24 as at
        // rest, so the row keeps its length between pages.
        const double width = dotSize + (currentWidth - dotSize) * currentness(i, position);
        rects << QRectF(x, 0, width, dotSize);
        x += width + spacing;
    }
    return rects;
}

void PageDots::setCurrent(int current)
{
    if (current == current_)
        return;
    current_ = current;
    setAccessibleName(accessibleText(current_, count_));
    position_->animateTo(current, Motion::state(), 0, appearance_.reduceMotion);
}

void PageDots::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

QSize PageDots::sizeHint() const
{
    if (count_ == 0)
        return QSize(0, int(dotSize));
    // Five dots need 30 + 12 + 28 = 70.
    return QSize(int(std::ceil(count_ * dotSize + (currentWidth - dotSize) + (count_ - 1) * spacing)), int(dotSize));
}

void PageDots::paintEvent(QPaintEvent*)
{
    if (count_ == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double position = position_->value();
    const QList<QRectF> rects = dotRects(count_, position);
    // Measured from the rects, not the hint: if the spring overshoots the first or last page the
    // row gets shorter, and it still stays centred. last() needs the empty case handled above.
    const double totalWidth = rects.last().right();
    const QPointF origin((width() - totalWidth) / 2, (height() - dotSize) / 2);
    const QColor small = appearance_.level(Appearance::Level::Tertiary);
    const QColor wide = OnboardingColors::accent(appearance_);
    for (int i = 0; i < count_; ++i) {
        painter.setBrush(OnboardingColors::mix(small, wide, currentness(i, position)));
        painter.drawPath(RoundedShape::capsule(rects[i].translated(origin)));
    }
}
