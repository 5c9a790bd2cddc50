/*
 * Hands out stored site icons by library and address. favicon() answers from the finished paths,
 * joins a download that is already running, or starts one whose result goes to all the callers
 * waiting by then. storeIcon() decides what counts as an icon and also serves the favicon
 * backfill. lock_ guards both maps and is not held while completions run.
 */
#include "Enrichment/FaviconCache.h"

#include <exception>

#include "Enrichment/LinkMetadata.h"
#include "Enrichment/ThumbnailMaker.h"
#include "Store/ClipStore.h"

FaviconCache& FaviconCache::shared()
{
    static FaviconCache cache;
    return cache;
}

std::optional<QString> FaviconCache::storeIcon(const std::optional<QByteArray>& bytes, BlobStore& blobs,
                                               BlobStore::Lease* lease)
{
    if (!bytes || bytes->size() < minimumIconBytes)
        return std::nullopt;
    const auto thumbnail = ThumbnailMaker::thumbnailData(*bytes);
    if (!thumbnail)
        return std::nullopt;
    // A failed write becomes none, so that favicon() still reaches the step that clears the
    // pending entry and answers its callers.
    try {
        return blobs.store(*thumbnail, ThumbnailMaker::fileExtension(*thumbnail), BlobStore::Directory::thumbnails,
                           lease);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void FaviconCache::favicon(const QUrl& url, ClipStore& store, Completion completion)
{
    if (url.host().isEmpty()) {
        completion(std::nullopt);
        return;
    }
    const Key key{store.paths().root, url.toString(QUrl::FullyEncoded)};
    {
        std::unique_lock guard(lock_);
        if (auto found = pathsByAddress_.find(key); found != pathsByAddress_.end()) {
            const QString path = found->second;
            // Unlocked first, because a completion may call favicon() again and the mutex is not
            // recursive.
            guard.unlock();
            completion(path);
            return;
        }
        if (auto running = pending_.find(key); running != pending_.end()) {
            running->second.push_back(std::move(completion));
            return;
        }
        // This entry marks the download as running. It is made under the same lock as the lookups,
        // so two simultaneous callers cannot both start one.
        pending_[key].push_back(std::move(completion));
    }
    // Weakly: the store may close before the download ends, and then writes nothing through it.
    std::weak_ptr<BlobStore> library = store.sharedBlobs();
    LinkMetadata::fetchImage(url, [this, key, library](std::optional<QByteArray> bytes) {
        // Keeps the new file until the waiting callers, which record it, have returned.
        BlobStore::Lease lease;
        std::optional<QString> path;
        if (const std::shared_ptr<BlobStore> blobs = library.lock())
            path = storeIcon(bytes, *blobs, &lease);
        std::vector<Completion> waiting;
        {
            std::lock_guard guard(lock_);
            if (path)
                pathsByAddress_[key] = *path;
            waiting = std::move(pending_[key]);
            pending_.erase(key);
        }
        for (const Completion& c : waiting)
            c(path);
    });
}
