/*
 * Keeps the root view stretched over this view and answers hit tests from the model's current
 * state. Size flows one way, from the window to this view and on to the root. Both ignore size
 * hints, so content that grows cannot push back.
 */
#include "Panel/PanelHostingView.h"

#include "Panel/PanelModel.h"

#include <QLayout>

namespace {

bool isFree(const QWidget* widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    // A layout is accepted only with SetNoConstraint, since the other constraints can impose a
    // minimum, maximum or fixed size.
    const bool noLayout = !widget->layout() || widget->layout()->sizeConstraint() == QLayout::SetNoConstraint;
    return noLayout && widget->minimumSize().isNull() && widget->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
        && policy.horizontalPolicy() == QSizePolicy::Ignored && policy.verticalPolicy() == QSizePolicy::Ignored;
}

} // namespace

PanelHostingView::PanelHostingView(QWidget* root, const PanelModel& model, QWidget* parent)
    : QWidget(parent), root_(root), model_(model)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    root_->setParent(this);
    root_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Reparenting does not fit the child to its new parent, so the root gets its size here, before
    // any resizeEvent.
    root_->setGeometry(rect());
}

HitDecision PanelHostingView::hitTest(QPointF point) const
{
    return hitDecision(point, QSizeF(size()), model_.expandedIsVisible(), model_.canvasInset());
}

bool PanelHostingView::leavesWindowFreeToResize() const
{
    return isFree(this) && isFree(root_) && !sizeHint().isValid();
}

void PanelHostingView::resizeEvent(QResizeEvent*)
{
    root_->setGeometry(rect());
}
