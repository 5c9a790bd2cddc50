#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

// Decoded images by key, least recently used first out, bounded by an entry count and a total cost.
// Safe to use from several threads.
class ImageCache {
public:
    ImageCache(size_t maxEntries, int64_t maxCost);

    std::optional<QImage> find(const QString& key);
    // Stores the image with its cost (at least 1), evicting the least recently used entries over a limit.
    void insert(const QString& key, const QImage& image, int64_t cost);
    void remove(const QString& key);
    // Lets every entry go; answers the cost that was held.
    int64_t clear();

    size_t count() const;
    int64_t totalCost() const;

private:
    struct Entry {
        QString key;
        QImage image;
        int64_t cost;
    };
    void trim();

    const size_t maxEntries_;
    const int64_t maxCost_;
    mutable std::mutex lock_;
    std::list<Entry> order_; // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> index_;
    int64_t totalCost_ = 0;
};
