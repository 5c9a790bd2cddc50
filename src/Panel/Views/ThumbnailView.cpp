#include "Panel/Views/ThumbnailView.h"

#include <QPainter>

#include "Panel/Views/RoundedShape.h"

ThumbnailView::ThumbnailView(QWidget* parent, ThumbnailCache& cache)
    : QWidget(parent)
    , requests_(cache)
{
    setFocusPolicy(Qt::NoFocus);
    requests_.onChange = [this] { update(); };
}

void ThumbnailView::setPaths(const std::optional<QString>& path, const std::optional<QString>& detailPath)
{
    path_ = path;
    detailPath_ = detailPath;
    requests_.setPaths(path, detailPath);
}

void ThumbnailView::setContentMode(ContentMode mode)
{
    if (mode_ != mode) {
        mode_ = mode;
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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(RoundedShape::continuousRoundedRect(rect(), radius_));
    paintThumbnail(painter, rect(), requests_.image(), mode_, tint_, appearance_);
}
