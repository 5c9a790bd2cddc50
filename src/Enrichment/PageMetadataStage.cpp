/*
 * Picks the web address to fetch for an item and copies the fetched metadata onto it; absent
 * fields leave the item's values alone.
 */
#include "Enrichment/PageMetadataStage.h"

#include "Model/MetadataKeys.h"

std::optional<QUrl> PageMetadataStage::address(const ClipItem& item)
{
    for (const std::optional<QString>& candidate : {item.text, item.source.url}) {
        if (!candidate)
            continue;
        // StrictMode rejects malformed text instead of repairing it, so ordinary prose falls
        // through to the source address.
        const QUrl url(candidate->trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty())
            return url;
    }
    return std::nullopt;
}

void PageMetadataStage::apply(ClipItem& item, const LinkMetadata::Result& page)
{
    // Set even when the page offers no usable field.
    item.enrichment.insert(EnrichmentState::linkMetadata);
    if (page.title && !page.title->isEmpty()) {
        item.title = page.title;
        item.source.pageTitle = page.title;
    }
    if (page.description && !page.description->isEmpty())
        item.metadata[MetadataKeys::description] = *page.description;
    if (page.siteName)
        item.metadata[MetadataKeys::siteName] = *page.siteName;
}
