/*
 * Runs enrichment in the background and decides what an item still lacks and how results are
 * combined with the stored copy. The public object is a thin shell: the work, the thread pool and
 * the set of running items live in a shared core, which queued jobs reach through a weak pointer.
 * Construction fills in missing services before the core is created, and destruction stops the
 * core.
 */
#include "Enrichment/EnrichmentPipeline.h"

#include "Enrichment/EnrichmentPipelineCore.h"
#include "Enrichment/FaviconCache.h"
#include "Enrichment/ThumbnailMaker.h"
#include "Util/MainQueue.h"
#include "Util/ThreadPriority.h"

// An entry added to Services needs a line here and another in the constructor's fill list, or
// callers that leave it empty get no fallback.
EnrichmentPipeline::Services EnrichmentPipeline::Services::standard()
{
    Services s;
    s.thumbnailData = ThumbnailMaker::thumbnailData;
    s.averageColorHex = ThumbnailMaker::averageColorHex;
    s.pixelSize = ThumbnailMaker::pixelSize;
    s.recognizeText = TextRecognizer::recognizeText;
    s.suggestedTitle = TextRecognizer::suggestedTitle;
    s.fileThumbnailData = ThumbnailMaker::fileThumbnailData;
    s.appIconData = ThumbnailMaker::appIconData;
    s.fetchPage = LinkMetadata::fetch;
    s.fetchImage = LinkMetadata::fetchImage;
    s.favicon = [](const QUrl& url, ClipStore& store, PathCompletion completion) {
        FaviconCache::shared().favicon(url, store, std::move(completion));
    };
    return s;
}

EnrichmentPipeline::EnrichmentPipeline(ClipStore& store, std::function<bool()> networkAllowed, Services services)
{
    // Filling happens before the services are moved into the core, so a caller can replace a
    // single entry, such as the page fetch, and get the standard ones for the rest.
    const Services standard = Services::standard();
    // Entries left empty fall back to the standard ones.
    auto fill = [](auto& entry, const auto& fallback) {
        if (!entry)
            entry = fallback;
    };
    fill(services.thumbnailData, standard.thumbnailData);
    fill(services.averageColorHex, standard.averageColorHex);
    fill(services.pixelSize, standard.pixelSize);
    fill(services.recognizeText, standard.recognizeText);
    fill(services.suggestedTitle, standard.suggestedTitle);
    fill(services.fileThumbnailData, standard.fileThumbnailData);
    fill(services.appIconData, standard.appIconData);
    fill(services.fetchPage, standard.fetchPage);
    fill(services.fetchImage, standard.fetchImage);
    fill(services.favicon, standard.favicon);

    core_ = std::make_shared<Core>(store, std::move(networkAllowed), std::move(services));
    core_->pool.setObjectName(QStringLiteral("app.tavrix.enrichment"));
    core_->pool.setMaxThreadCount(maxConcurrentOperations);
    // Each operation also lowers its thread's weight (ThreadPriority): this alone changes nothing on
    // Linux, and text recognition starts threads of its own that inherit the weight.
    core_->pool.setThreadPriority(QThread::LowPriority);
    core_->pool.setExpiryTimeout(-1); // threads keep their text recognition engines
    // Desktop settings are captured only when construction happens on the main queue; on any other
    // thread this step is skipped.
    if (MainQueue::isCurrent())
        ThumbnailMaker::captureDesktopSettings();
}

EnrichmentPipeline::~EnrichmentPipeline()
{
    core_->stop();
}

void EnrichmentPipeline::enrich(const ClipItem& item)
{
    core_->enrich(core_, item);
}

void EnrichmentPipeline::backfill(qint64 limit)
{
    core_->backfill(core_, limit);
}

void EnrichmentPipeline::queueBackfill(qint64 limit)
{
    // A job waiting in the pool must not keep the core alive. It tries to enter when it runs and
    // does nothing if that fails.
    std::weak_ptr<Core> weak = core_;
    core_->pool.start([weak, limit] {
        ThreadPriority::lowerToBackground();
        if (std::optional<Core::Use> use = Core::enter(weak))
            use->core->backfill(use->core, limit);
    });
}

QThreadPool& EnrichmentPipeline::queue()
{
    return core_->pool;
}

bool EnrichmentPipeline::isInFlight(const QString& id) const
{
    // The set is shared with the worker threads, so it is read under the core's lock. The answer
    // can be out of date once the lock is released.
    std::lock_guard guard(core_->lock);
    return core_->inFlight.contains(id);
}

bool EnrichmentPipeline::needsEnrichment(const ClipItem& item)
{
    const EnrichmentState& done = item.enrichment;
    switch (item.kind) {
    case ItemKind::link:
        return !done.contains(EnrichmentState::linkMetadata);
    case ItemKind::image:
    case ItemKind::screenshot:
        // Pictures have two independent steps, so an image with a thumbnail but no text
        // recognition still qualifies.
        return !done.contains(EnrichmentState::thumbnail) || !done.contains(EnrichmentState::ocr);
    case ItemKind::file:
    case ItemKind::app:
        return !done.contains(EnrichmentState::thumbnail);
    case ItemKind::text:
    case ItemKind::code:
    case ItemKind::color:
        return false;
    }
    return false;
}

// Enrichment works on a copy while the stored item may change, for example by being renamed.
// Stored titles, page titles and metadata values therefore win, whereas recognised text and the
// thumbnail path come from the enriched copy when it has them.
ClipItem EnrichmentPipeline::merged(const ClipItem& stored, const ClipItem& enriched)
{
    ClipItem result = stored;
    if (!result.title)
        result.title = enriched.title;
    if (enriched.ocrText)
        result.ocrText = enriched.ocrText;
    if (enriched.thumbnailPath)
        result.thumbnailPath = enriched.thumbnailPath;
    // Flags are united: thumbnail done on one side and text recognition on the other gives both,
    // so no finished step is repeated.
    result.enrichment = stored.enrichment.united(enriched.enrichment);
    for (const auto& [key, value] : enriched.metadata)
        result.metadata.emplace(key, value); // a stored value is never replaced
    if (!result.source.pageTitle)
        result.source.pageTitle = enriched.source.pageTitle;
    return result;
}
