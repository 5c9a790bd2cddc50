#include "Panel/Views/GlyphImages.h"

#include "Panel/ThumbnailCache.h"
#include "Util/MainQueue.h"

GlyphImages::GlyphImages(ThumbnailCache& cache, std::function<void()> onArrival)
    : cache_(cache), onArrival_(std::move(onArrival))
{
}

std::optional<QImage> GlyphImages::image(const QString& rowID, const std::optional<QString>& path)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (!path || path->isEmpty())
        return std::nullopt;
    if (std::optional<QImage> hit = cache_.cached(*path)) {
        last_[rowID] = {*path, *hit};
        return hit;
    }
    if (!pending_.count(*path) && !failed_.count(*path)) {
        pending_.insert(*path);
        const QString requested = *path;
        cache_.image(requested, [this, alive = lifetime_.watch(), requested, rowID](std::optional<QImage> loaded) {
            if (!alive)
                return;
            pending_.erase(requested);
            if (!loaded) {
                failed_.insert(requested);
                return;
            }
            last_[rowID] = {requested, *loaded};
            if (onArrival_)
                onArrival_();
        });
        // A cached answer may have come back at once.
        if (auto it = last_.find(rowID); it != last_.end() && it->second.path == *path)
            return it->second.image;
    }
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
