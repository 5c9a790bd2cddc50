#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "Util/Lifetime.h"

class ThumbnailCache;

// The pictures of a list's rows (thumbnails and site icons), for painting: what the cache holds now,
// else the row's last picture while the file loads (so a list rebuilt by a re-run query keeps its
// pictures), else nothing. A miss asks the cache once and calls `onArrival` when the picture is there.
// Main thread only.
class GlyphImages {
public:
    explicit GlyphImages(ThumbnailCache& cache, std::function<void()> onArrival = {});

    std::optional<QImage> image(const QString& rowID, const std::optional<QString>& path);
    // Forgets rows that are no longer listed.
    void retainRows(const std::set<QString>& rowIDs);
    size_t rowCount() const { return last_.size(); }

private:
    struct Shown {
        QString path;
        QImage image;
    };

    ThumbnailCache& cache_;
    std::function<void()> onArrival_;
    std::unordered_map<QString, Shown> last_; // by row id
    std::set<QString> pending_;               // paths asked for and not answered
    std::set<QString> failed_;                // paths that gave no picture; asked again only after retainRows
    Lifetime lifetime_;
};
