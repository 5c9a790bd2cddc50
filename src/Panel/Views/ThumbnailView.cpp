/*
 * Holds the look of one picture and paints whatever image the requests object has at that moment.
 * Size and content mode reach the requests through updateFrame(), and their onChange schedules the
 * repaint that shows a new image. A paint also starts a load when the requests say one is needed.
 */
#include "Panel/Views/ThumbnailView.h"

#include <QPainter>

#include "Panel/Views/RoundedShape.h"

ThumbnailView::ThumbnailView(QWidget* parent, ThumbnailCache& cache)
    : QWidget(parent)
    , requests_(cache)
{
    setFocusPolicy(Qt::NoFocus);
    requests_.onChange = [this] { update(); };
    updateFrame();
}

void ThumbnailView::updateFrame()
{
    requests_.setFrame(ThumbnailCache::Frame::drawn(size(), devicePixelRatioF(), mode_ == ContentMode::fill));
}

void ThumbnailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateFrame();
}

void ThumbnailView::setPaths(const std::optional<QString>& path, const std::optional<QString>& detailPath)
{
    // These two members only serve the getters; the image painted comes from requests_.
    path_ = path;
    detailPath_ = detailPath;
    requests_.setPaths(path, detailPath);
}

void ThumbnailView::setContentMode(ContentMode mode)
{
    if (mode_ != mode) {
        mode_ = mode;
        updateFrame();
        update();
    }
}

void ThumbnailView::setTint(const std::optional<QColor>& tint)
{
    if (tint_ != tint) {
        tint_ = tint;
        update();
    }
}

void ThumbnailView::setCornerRadius(double radius)
{
    radius_ = radius;
    update();
}

void ThumbnailView::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

void ThumbnailView::paintEvent(QPaintEvent*)
{
    if (requests_.needsLoad())
        requests_.load(); // let go while it was not drawn
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rounded clip has to be set before paintThumbnail(), which intersects the plain rectangle
    // with it and would otherwise fill the corners.
    painter.setClipPath(RoundedShape::continuousRoundedRect(rect(), radius_));
    paintThumbnail(painter, rect(), requests_.image(), mode_, tint_, appearance_);
}
