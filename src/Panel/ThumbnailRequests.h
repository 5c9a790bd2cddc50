#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "Panel/ThumbnailCache.h"
#include "Util/Lifetime.h"

// The loading logic of a view that shows one library image: a thumbnail, replaced by a larger detail
// image once that is decoded, each at the size of the view's frame. A newer request always wins, and a
// failed load never clears what is shown. The widget that draws `image()` belongs to the views;
// `onChange` tells it to repaint. When the cache lets every image go, so does this, until `load()`.
class ThumbnailRequests {
public:
    explicit ThumbnailRequests(ThumbnailCache& cache = ThumbnailCache::shared());
    ~ThumbnailRequests();
    ThumbnailRequests(const ThumbnailRequests&) = delete;
    ThumbnailRequests& operator=(const ThumbnailRequests&) = delete;

    void setPaths(const std::optional<QString>& path, const std::optional<QString>& detailPath);
    // The frame the image is drawn into; a new one loads the image again at its size (what is shown
    // stays until then). None set: the whole image.
    void setFrame(ThumbnailCache::Frame frame);
    // When the view is shown (again).
    void load();
    // Whether the image was let go and has to be asked for again before it is painted.
    bool needsLoad() const { return needsLoad_; }

    const std::optional<QImage>& image() const { return image_; }
    std::function<void()> onChange;

private:
    void loadDetail();
    void show(const std::optional<QImage>& image, int generation);

    ThumbnailCache& cache_;
    std::optional<QString> path_;
    std::optional<QString> detailPath_;
    std::optional<QImage> image_;
    ThumbnailCache::Frame frame_;
    bool needsLoad_ = false;
    int requestGeneration_ = 0;
    int listener_ = 0;
    Lifetime lifetime_;
};
