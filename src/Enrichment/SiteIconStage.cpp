#include "Enrichment/SiteIconStage.h"

#include "Model/MetadataKeys.h"
#include "Store/ClipStore.h"

void SiteIconStage::apply(EnrichmentWork& work, const QString& path, ClipStore& store)
{
    // The icon cache keeps a new file only while its callers run; the work holds it on until the item's
    // row, which is written later, refers to it too.
    store.blobs().hold(path, work.held);
    work.item.metadata[MetadataKeys::faviconPath] = path;
    const std::optional<QString>& domain = work.item.source.domain;
    if (domain && !domain->isEmpty())
        store.recordFavicon(*domain, path);
}
