/*
 * Keeps images in a list ordered by last use, with a hash index of iterators into it, so hits,
 * inserts and evictions do not search the list. The public methods take the mutex, which is not
 * recursive; the private erase and trim expect it to be held already. Entries leave singly through
 * erase, which keeps list, index and cost total in step.
 */
#include "Panel/ImageCache.h"

#include <algorithm>

ImageCache::ImageCache(size_t maxEntries, int64_t maxCost) : maxEntries_(maxEntries), maxCost_(maxCost) {}

std::optional<QImage> ImageCache::find(const QString& key)
{
    std::lock_guard guard(lock_);
    const auto it = index_.find(key);
    if (it == index_.end())
        return std::nullopt;
    // Splicing moves the node without invalidating its iterator, so the index needs no update. The
    // time is renewed along with the position, which keeps the back of the list the oldest.
    order_.splice(order_.begin(), order_, it->second);
    it->second->used = Clock::now();
    return it->second->image;
}

bool ImageCache::contains(const QString& key) const
{
    std::lock_guard guard(lock_);
    return index_.count(key) > 0;
}

void ImageCache::insert(const QString& key, const QImage& image, int64_t cost)
{
    cost = std::max<int64_t>(cost, 1);
    std::lock_guard guard(lock_);
    // The old entry goes first so that its cost leaves the total: replacing cost 10 with cost 4
    // lowers it by 6.
    if (const auto it = index_.find(key); it != index_.end())
        erase(it->second);
    order_.push_front(Entry{key, image, cost, Clock::now()});
    index_[key] = order_.begin();
    totalCost_ += cost;
    trim();
}

void ImageCache::remove(const QString& key)
{
    std::lock_guard guard(lock_);
    const auto it = index_.find(key);
    if (it != index_.end())
        erase(it->second);
}

// The predicate runs with the lock held, so it must not call back into this cache.
void ImageCache::removeIf(const std::function<bool(const QString& key)>& matches)
{
    std::lock_guard guard(lock_);
    for (auto it = order_.begin(); it != order_.end();) {
        const auto next = std::next(it);
        if (matches(it->key))
            erase(it);
        it = next;
    }
}

int64_t ImageCache::removeUnusedSince(Clock::time_point cutoff)
{
    std::lock_guard guard(lock_);
    const int64_t before = totalCost_;
    // Most recently used first: the unused ones are at the back.
    while (!order_.empty() && order_.back().used < cutoff)
        erase(std::prev(order_.end()));
    return before - totalCost_;
}

void ImageCache::erase(std::list<Entry>::iterator entry)
{
    totalCost_ -= entry->cost;
    // The key is read from the list node, so the index entry has to go before the node does.
    index_.erase(entry->key);
    order_.erase(entry);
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

// With a cost limit of 100 and costs 60, 30 and 50 from newest to oldest, the total of 140 drops
// the 50 and stops at 90.
void ImageCache::trim()
{
    // The newest entry stays even when it alone is over the cost limit.
    while (order_.size() > 1 && (order_.size() > maxEntries_ || totalCost_ > maxCost_))
        erase(std::prev(order_.end()));
}
