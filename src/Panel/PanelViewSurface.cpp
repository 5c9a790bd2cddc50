/*
 * Wraps a PanelView behind the PanelSurface interface. The view's handlers are fixed at
 * construction but read a shared Callbacks object, which setCallbacks() fills later, so requests
 * made before that do nothing. The surface owns the view until widget() hands it over; afterwards
 * it keeps only a plain pointer, usable as long as the host keeps the view alive.
 */
#include "Panel/PanelViewSurface.h"

#include "Panel/PanelView.h"

#include <QPointer>

PanelViewSurface::PanelViewSurface(PanelModel& model) : callbacks_(std::make_shared<Callbacks>())
{
    // The handlers hold their own reference, so the callbacks outlive this surface if the hosted
    // view does.
    auto callbacks = callbacks_;
    unhosted_ = std::make_unique<PanelView>(
        model,
        [callbacks](const ClipItem& item) {
            if (callbacks->onActivate)
                callbacks->onActivate(item);
        },
        [callbacks] {
            if (callbacks->onExpand)
                callbacks->onExpand();
        },
        [callbacks] {
            if (callbacks->onCollapse)
                callbacks->onCollapse();
        },
        [callbacks](const ClipItem& item, const std::optional<QUrl>& application) {
            if (callbacks->onOpen)
                callbacks->onOpen(item, application);
        },
        [callbacks](const ClipItem& item) {
            if (callbacks->onReveal)
                callbacks->onReveal(item);
        });
    view_ = unhosted_.get();
    QObject::connect(view_, &PanelView::cardShapesChanged, view_, [callbacks] {
        if (callbacks->onShapesChanged)
            callbacks->onShapesChanged();
    });
}

// Defined here because deleting the view through unique_ptr needs the complete PanelView type.
PanelViewSurface::~PanelViewSurface() = default;

std::unique_ptr<PanelSurface> PanelViewSurface::make(PanelModel& model)
{
    return std::make_unique<PanelViewSurface>(model);
}

// The caller must give the widget a parent, since nothing here deletes it after this call. Further
// calls return the same pointer.
QWidget* PanelViewSurface::widget()
{
    // The hosting view takes the widget as its child and owns it from then on.
    unhosted_.release();
    return view_;
}

// Assigns into the shared object instead of replacing the pointer; the handlers would otherwise
// keep reading the old one.
void PanelViewSurface::setCallbacks(Callbacks callbacks)
{
    *callbacks_ = std::move(callbacks);
}

void PanelViewSurface::animateNext(Animation animation, std::function<void()> completion)
{
    const PresentationSpring spring = animation == Animation::expand ? PresentationSpring::expand()
        : animation == Animation::collapse                          ? PresentationSpring::collapse()
                                                                    : PresentationSpring::reshape();
    view_->animateNext(spring, std::move(completion));
}

QPainterPath PanelViewSurface::cardShapes() const
{
    QPainterPath all;
    for (const QPainterPath& shape : view_->cardShapes())
        all.addPath(shape);
    return all;
}
