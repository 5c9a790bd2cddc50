#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "Panel/Views/ThumbnailPaint.h"
#include "Panel/ThumbnailRequests.h"
#include "Platform/Appearance.h"

// One library picture in a widget, clipped to a continuous rounded rectangle: the thumbnail, replaced by
// the larger detail image when one is asked for and decoded. Loads through the process's thumbnail cache.
class ThumbnailView : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailView(QWidget* parent = nullptr, ThumbnailCache& cache = ThumbnailCache::shared());

    void setPaths(const std::optional<QString>& path, const std::optional<QString>& detailPath);
    void setContentMode(ContentMode mode);
    void setTint(const std::optional<QColor>& tint);
    void setCornerRadius(double radius);
    void setAppearance(const Appearance& appearance);

    const std::optional<QImage>& image() const { return requests_.image(); }
    const std::optional<QString>& path() const { return path_; }
    const std::optional<QString>& detailPath() const { return detailPath_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The frame the picture is asked for at: this view's size in device pixels.
    void updateFrame();

    ThumbnailRequests requests_;
    std::optional<QString> path_;
    std::optional<QString> detailPath_;
    ContentMode mode_ = ContentMode::fit;
    std::optional<QColor> tint_;
    double radius_ = 8;
    Appearance appearance_ = Appearance::light();
};
