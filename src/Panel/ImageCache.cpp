#include "Panel/ImageCache.h"

#include <algorithm>

ImageCache::ImageCache(size_t maxEntries, int64_t maxCost) : maxEntries_(maxEntries), maxCost_(maxCost) {}

std::optional<QImage> ImageCache::find(const QString& key)
{
    std::lock_guard guard(lock_);
    const auto it = index_.find(key);
    if (it == index_.end())
        return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->image;
}

void ImageCache::insert(const QString& key, const QImage& image, int64_t cost)
{
    cost = std::max<int64_t>(cost, 1);
    std::lock_guard guard(lock_);
    if (const auto it = index_.find(key); it != index_.end()) {
        totalCost_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
    }
    order_.push_front(Entry{key, image, cost});
    index_[key] = order_.begin();
    totalCost_ += cost;
    trim();
}

void ImageCache::remove(const QString& key)
{
    std::lock_guard guard(lock_);
    const auto it = index_.find(key);
    if (it == index_.end())
        return;
    totalCost_ -= it->second->cost;
    order_.erase(it->second);
    index_.erase(it);
}

int64_t ImageCache::clear()
{
    std::lock_guard guard(lock_);
    const int64_t held = totalCost_;
    index_.clear();
    order_.clear();
    totalCost_ = 0;
    return held;
}

size_t ImageCache::count() const
{
    std::lock_guard guard(lock_);
    return order_.size();
}

int64_t ImageCache::totalCost() const
{
    std::lock_guard guard(lock_);
    return totalCost_;
}

void ImageCache::trim()
{
    // The newest entry stays even when it alone is over the cost limit.
    while (order_.size() > 1 && (order_.size() > maxEntries_ || totalCost_ > maxCost_)) {
        totalCost_ -= order_.back().cost;
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}
