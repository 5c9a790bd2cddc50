#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

// Decoded images by key, least recently used first out, bounded by an entry count and a total cost.
// Safe to use from several threads.
class ImageCache {
public:
    using Clock = std::chrono::steady_clock;

    ImageCache(size_t maxEntries, int64_t maxCost);

    // A hit counts as a use.
    std::optional<QImage> find(const QString& key);
    // Not a use.
    bool contains(const QString& key) const;
    // Stores the image with its cost (at least 1), evicting the least recently used entries over a limit.
    void insert(const QString& key, const QImage& image, int64_t cost);
    void remove(const QString& key);
    // Removes the entries whose key `matches`.
    void removeIf(const std::function<bool(const QString& key)>& matches);
    // Lets every entry go that was last used before `cutoff`; answers the cost let go.
    int64_t removeUnusedSince(Clock::time_point cutoff);
    // Lets every entry go; answers the cost that was held.
    int64_t clear();

    size_t count() const;
    int64_t totalCost() const;

private:
    struct Entry {
        QString key;
        QImage image;
        int64_t cost;
        Clock::time_point used;
    };
    void trim();
    void erase(std::list<Entry>::iterator entry);

    const size_t maxEntries_;
    const int64_t maxCost_;
    mutable std::mutex lock_;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index_;
    int64_t totalCost_ = 0;
};
