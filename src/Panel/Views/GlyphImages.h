#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "Panel/ThumbnailCache.h"
#include "Util/Lifetime.h"

// The pictures of a list's rows (thumbnails and site icons), for painting, each at the size it is drawn
// at: what the cache holds now, else the row's last picture while the file loads (so a list rebuilt by a
// re-run query keeps its pictures), else nothing. A miss asks the cache once and calls `onArrival` when
// the picture is there. When the cache lets every picture go, the rows' last pictures go too.
// Main thread only.
class GlyphImages {
public:
    explicit GlyphImages(ThumbnailCache& cache, std::function<void()> onArrival = {});
    ~GlyphImages();
    GlyphImages(const GlyphImages&) = delete;
    GlyphImages& operator=(const GlyphImages&) = delete;

    std::optional<QImage> image(const QString& rowID, const std::optional<QString>& path, ThumbnailCache::Frame frame = {});
    // Forgets rows that are no longer listed.
    void retainRows(const std::set<QString>& rowIDs);
    size_t rowCount() const { return last_.size(); }

private:
    struct Shown {
        QString key;
        QImage image;
    };

    ThumbnailCache& cache_;
    std::function<void()> onArrival_;
    std::unordered_map<QString, Shown> last_; // by row id
    std::set<QString> pending_;               // keys asked for and not answered
    std::set<QString> failed_;                // keys that gave no picture; asked again only after retainRows
    int listener_ = 0;
    Lifetime lifetime_;
};
