#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "Panel/ThumbnailCache.h"
#include "Util/Lifetime.h"

// The loading logic of a view that shows one library image: a thumbnail, replaced by a larger detail
// image once that is decoded. A newer request always wins, and a failed load never clears what is shown.
// The widget that draws `image()` belongs to the views; `onChange` tells it to repaint.
class ThumbnailRequests {
public:
    explicit ThumbnailRequests(ThumbnailCache& cache = ThumbnailCache::shared());

    void setPaths(const std::optional<QString>& path, const std::optional<QString>& detailPath);
    // When the view is shown (again).
    void load();

    const std::optional<QImage>& image() const { return image_; }
    std::function<void()> onChange;

private:
    void loadDetail();
    void show(const std::optional<QImage>& image, int generation);

    ThumbnailCache& cache_;
    std::optional<QString> path_;
    std::optional<QString> detailPath_;
    std::optional<QImage> image_;
    int requestGeneration_ = 0;
    Lifetime lifetime_;
};
