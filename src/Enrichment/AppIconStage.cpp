/*
 * Gives an item its application icon: takes the path from the metadata, asks the services for the
 * icon and stores the result through the context. Without a path it returns early and leaves the
 * flag clear.
 */
#include "Enrichment/AppIconStage.h"

#include "Model/MetadataKeys.h"

void AppIconStage::run(EnrichmentWork& work, const EnrichmentContext& context)
{
    ClipItem& item = work.item;
    const auto path = item.metadata.find(MetadataKeys::path);
    if (item.enrichment.contains(EnrichmentState::thumbnail) || path == item.metadata.end())
        return;
    item.enrichment.insert(EnrichmentState::thumbnail);
    if (const std::optional<QByteArray> icon = context.services.appIconData(path->second)) {
        if (const auto stored = context.storeThumbnail(work, *icon, QStringLiteral("png")))
            item.thumbnailPath = *stored;
    }
}
