#include "Enrichment/SiteIconStage.h"

#include "Store/ClipStore.h"

void SiteIconStage::apply(EnrichmentWork& work, const QString& path, ClipStore& store)
{
    work.item.metadata["faviconPath"] = path;
    const std::optional<QString>& domain = work.item.source.domain;
    if (domain && !domain->isEmpty())
        store.recordFavicon(*domain, path);
}
