/*
 * Stores a thumbnail of the given bytes and touches the item only after that has succeeded.
 */
#include "Enrichment/PreviewImageStage.h"

#include "Model/MetadataKeys.h"

void PreviewImageStage::run(EnrichmentWork& work, const EnrichmentContext& context, const QByteArray& bytes)
{
    const std::optional<QByteArray> thumbnail = context.storeThumbnailOf(work, bytes);
    if (!thumbnail)
        return;
    ClipItem& item = work.item;
    item.enrichment.insert(EnrichmentState::thumbnail);
    // Measured on the stored thumbnail, not on `bytes`: 600 by 315 gives "1.9048".
    if (const std::optional<QSizeF> size = context.services.pixelSize(*thumbnail); size && size->height() > 0)
        item.metadata[MetadataKeys::imageAspect] = QString::asprintf("%.4f", size->width() / size->height());
}
