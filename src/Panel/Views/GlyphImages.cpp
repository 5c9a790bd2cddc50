/*
 * Serves row pictures during painting and turns cache misses into load requests. A call with a
 * path tries the cache, then requests the key unless it is pending or failed, and falls back on
 * what last_ holds for the row. last_ is keyed by row, the two sets by cache key, so rows sharing
 * a picture share one request.
 */
#include "Panel/Views/GlyphImages.h"

#include "Util/MainQueue.h"

GlyphImages::GlyphImages(ThumbnailCache& cache, std::function<void()> onArrival)
    : cache_(cache), onArrival_(std::move(onArrival))
{
    listener_ = cache_.listen([this] { last_.clear(); });
}

GlyphImages::~GlyphImages()
{
    cache_.unlisten(listener_);
}

std::optional<QImage> GlyphImages::image(const QString& rowID, const std::optional<QString>& path, ThumbnailCache::Frame frame)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (!path || path->isEmpty())
        return std::nullopt;
    const QString key = ThumbnailCache::key(*path, frame);
    if (std::optional<QImage> hit = cache_.cached(key)) {
        last_[rowID] = {key, *hit};
        return hit;
    }
    if (!pending_.count(key) && !failed_.count(key)) {
        pending_.insert(key);
        cache_.image(
            *path,
            [this, alive = lifetime_.watch(), key, rowID](std::optional<QImage> loaded) {
                // The answer can come after this object is destroyed, so the watch is tested
                // before a member is touched.
                if (!alive)
                    return;
                pending_.erase(key);
                if (!loaded) {
                    failed_.insert(key);
                    return;
                }
                last_[rowID] = {key, *loaded};
                if (onArrival_)
                    onArrival_();
            },
            frame);
        // A cached answer may have come back at once.
        if (auto it = last_.find(rowID); it != last_.end() && it->second.key == key)
            return it->second.image;
    }
    // The stored key may differ here, for example after a size change: the old picture is shown
    // meanwhile.
    if (auto it = last_.find(rowID); it != last_.end())
        return it->second.image;
    return std::nullopt;
}

void GlyphImages::retainRows(const std::set<QString>& rowIDs)
{
    for (auto it = last_.begin(); it != last_.end();)
        it = rowIDs.count(it->first) ? std::next(it) : last_.erase(it);
    failed_.clear();
}
