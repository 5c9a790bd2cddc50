#include "Enrichment/EnrichmentPipelineCore.h"

#include "Enrichment/PageMetadataStage.h"
#include "Enrichment/PreviewImageStage.h"
#include "Enrichment/SiteIconStage.h"
#include "Util/ThreadPriority.h"

void EnrichmentPipeline::Core::fetchLinkMetadata(const std::weak_ptr<Core>& weak, const ClipItem& item)
{
    if (networkAllowed && !networkAllowed())
        return;
    const std::optional<QUrl> url = PageMetadataStage::address(item);
    if (!url)
        return;
    services.fetchPage(*url, [weak, item](std::optional<LinkMetadata::Result> page) {
        if (!page)
            return; // not fetched or not decoded: linkMetadata stays clear for a later backfill
        std::optional<Use> use = enter(weak);
        if (!use)
            return;
        (*use)->applyPage(weak, item, *page);
    });
}

// Runs on the HTTP client's delivery queue; the image and icon completions run there too, one at a
// time, so they change the shared working copy in turn.
void EnrichmentPipeline::Core::applyPage(const std::weak_ptr<Core>& weak, const ClipItem& item,
                                         const LinkMetadata::Result& page)
{
    auto work = std::make_shared<EnrichmentWork>();
    work->item = item;
    PageMetadataStage::apply(work->item, page);

    // The last of the fetches to answer writes the copy back, on the global pool.
    struct Group {
        std::mutex mutex;
        int pending = 1;
    };
    auto group = std::make_shared<Group>();
    auto leave = [weak, work, group] {
        {
            std::lock_guard guard(group->mutex);
            if (--group->pending > 0)
                return;
        }
        ThreadPriority::startOnSharedPool([weak, work] {
            if (std::optional<Use> use = enter(weak)) {
                try {
                    (*use)->persist(*work);
                } catch (...) {
                }
            }
        });
    };
    auto enterGroup = [group] {
        std::lock_guard guard(group->mutex);
        ++group->pending;
    };

    if (page.imageURL) {
        enterGroup();
        services.fetchImage(*page.imageURL, [weak, work, leave](std::optional<QByteArray> bytes) {
            if (bytes) {
                if (std::optional<Use> use = enter(weak))
                    PreviewImageStage::run(*work, (*use)->context, *bytes);
            }
            leave();
        });
    }
    if (page.faviconURL) {
        enterGroup();
        services.favicon(*page.faviconURL, store, [weak, work, leave](std::optional<QString> path) {
            if (path) {
                if (std::optional<Use> use = enter(weak))
                    SiteIconStage::apply(*work, *path, (*use)->store);
            }
            leave();
        });
    }
    leave(); // the page's own share of the group
}
