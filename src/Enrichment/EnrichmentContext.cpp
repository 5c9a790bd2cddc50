/*
 * Gives the enrichment stages shared access to content files and thumbnails. A stage passes in its
 * work, whose lease goes along with each thumbnail write and whose item receives the results.
 * Failed writes come back as empty values, so stages need no exception handling for them.
 */
#include "Enrichment/EnrichmentContext.h"

#include <QFile>
#include <exception>

#include "Enrichment/ThumbnailMaker.h"
#include "Model/MetadataKeys.h"
#include "Store/ClipStore.h"

// Keeps references only, so the store and the services must both outlive the context.
EnrichmentContext::EnrichmentContext(ClipStore& s, const EnrichmentPipeline::Services& svc)
    : store(s), services(svc)
{
}

std::optional<QByteArray> EnrichmentContext::readBlob(const ClipItem& item) const
{
    return store.paths().contents(item.blobPath);
}

std::optional<QString> EnrichmentContext::storeThumbnail(EnrichmentWork& work, const QByteArray& bytes,
                                                         const QString& extension) const
{
    try {
        return store.blobs().store(bytes, extension, BlobStore::Directory::thumbnails, &work.lease);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> EnrichmentContext::storeThumbnailOf(EnrichmentWork& work, const QByteArray& image) const
{
    const std::optional<QByteArray> thumbnail = services.thumbnailData(image);
    if (!thumbnail)
        return std::nullopt;
    const std::optional<QString> path = storeThumbnail(work, *thumbnail, ThumbnailMaker::fileExtension(*thumbnail));
    if (!path)
        return std::nullopt;
    // The item is touched only after both making and storing have succeeded. The tint is optional:
    // without one the thumbnail still counts.
    work.item.thumbnailPath = *path;
    if (const std::optional<QString> tint = services.averageColorHex(*thumbnail))
        work.item.metadata[MetadataKeys::tint] = *tint;
    return thumbnail;
}
