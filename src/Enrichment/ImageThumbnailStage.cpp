/*
 * Reads the item's blob and stores a thumbnail made from it, skipping items already flagged and
 * leaving failures unflagged.
 */
#include "Enrichment/ImageThumbnailStage.h"

void ImageThumbnailStage::run(EnrichmentWork& work, const EnrichmentContext& context)
{
    ClipItem& item = work.item;
    if (item.enrichment.contains(EnrichmentState::thumbnail))
        return;
    const std::optional<QByteArray> bytes = context.readBlob(item);
    if (bytes && context.storeThumbnailOf(work, *bytes))
        item.enrichment.insert(EnrichmentState::thumbnail);
}
