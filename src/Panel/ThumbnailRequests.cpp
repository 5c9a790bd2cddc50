/*
 * Loads a view's thumbnail first and its detail image after it, telling the view through onChange.
 * Each load() takes a new generation number, and an answer carrying an older one is dropped.
 * Callbacks also watch lifetime_, because the cache may answer after this object is gone.
 */
#include "Panel/ThumbnailRequests.h"

ThumbnailRequests::ThumbnailRequests(ThumbnailCache& cache) : cache_(cache)
{
    listener_ = cache_.listen([this] {
        // Not repainted here: a hidden view stays as it is, a shown one asks again when it paints.
        if (image_)
            needsLoad_ = true;
        image_.reset();
    });
}

ThumbnailRequests::~ThumbnailRequests()
{
    cache_.unlisten(listener_);
}

void ThumbnailRequests::setFrame(ThumbnailCache::Frame frame)
{
    if (frame == frame_)
        return;
    frame_ = frame;
    if (path_)
        load();
}

void ThumbnailRequests::setPaths(const std::optional<QString>& path, const std::optional<QString>& detailPath)
{
    const bool pathChanged = path != path_;
    const bool detailChanged = detailPath != detailPath_;
    path_ = path;
    detailPath_ = detailPath;
    if (pathChanged) {
        image_.reset();
        if (onChange)
            onChange();
        load();
    } else if (detailChanged) {
        loadDetail();
    }
}

void ThumbnailRequests::show(const std::optional<QImage>& image, int generation)
{
    if (generation != requestGeneration_ || !image)
        return;
    image_ = image;
    if (onChange)
        onChange();
}

void ThumbnailRequests::load()
{
    // Set before asking, since the cache may answer a hit before image() returns.
    const int generation = ++requestGeneration_;
    needsLoad_ = false;
    if (!path_)
        return;
    cache_.image(
        path_,
        [this, alive = lifetime_.watch(), generation](std::optional<QImage> image) {
            if (!alive || generation != requestGeneration_ || !image)
                return;
            show(image, generation);
            // Asked for only after the thumbnail is shown, so this thumbnail cannot replace its
            // own detail image; a failed thumbnail asks for none.
            loadDetail();
        },
        frame_);
}

void ThumbnailRequests::loadDetail()
{
    if (!detailPath_)
        return;
    // Not raised here: the detail image belongs to the current load.
    const int generation = requestGeneration_;
    cache_.detailImage(
        *detailPath_, ThumbnailCache::detailPixelSize,
        [this, alive = lifetime_.watch(), generation](std::optional<QImage> image) {
            if (alive)
                show(image, generation);
        },
        frame_);
}
