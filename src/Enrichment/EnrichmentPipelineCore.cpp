/*
 * Runs each enrichment as one pool operation: enrich() claims the item's id, queueOperation()
 * posts the work, and runOperation() reads the row, takes a working copy through the stages for
 * its kind and has persist() merge it back. Links then go on to a page fetch, whose results are
 * written later. Store work runs inside a Use, and stop() refuses new ones before it waits for the
 * rest. useMutex guards that count and the stopping flag.
 */
#include "Enrichment/EnrichmentPipelineCore.h"

#include "Enrichment/AppIconStage.h"
#include "Enrichment/FileThumbnailStage.h"
#include "Enrichment/ImageThumbnailStage.h"
#include "Enrichment/TextRecognitionStage.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/ThreadPriority.h"

namespace {

ClipStore::Filter newestOfEveryKind(qint64 limit)
{
    ClipStore::Filter filter;
    filter.limit = limit;
    return filter;
}

} // namespace

EnrichmentPipeline::Core::Core(ClipStore& s, std::function<bool()> allowed, Services svc)
    : store(s), networkAllowed(std::move(allowed)), services(std::move(svc))
{
}

EnrichmentPipeline::Core::Use::~Use()
{
    // A moved-from Use has no core and gives nothing back, so one entry is counted down once.
    if (!core)
        return;
    std::lock_guard guard(core->useMutex);
    if (--core->uses == 0)
        core->useEnded.notify_all();
}

std::optional<EnrichmentPipeline::Core::Use> EnrichmentPipeline::Core::enter(const std::weak_ptr<Core>& weak)
{
    std::shared_ptr<Core> core = weak.lock();
    if (!core)
        return std::nullopt;
    // The flag is checked and the use counted under one lock, so stop() either waits for this use
    // or has already refused it.
    std::lock_guard guard(core->useMutex);
    if (core->stopping)
        return std::nullopt;
    ++core->uses;
    // The move empties the temporary Use; otherwise its destructor would lock useMutex again while
    // guard still holds it.
    return Use(std::move(core));
}

void EnrichmentPipeline::Core::stop()
{
    {
        std::lock_guard guard(useMutex);
        stopping = true;
    }
    pool.clear();
    // Waits without useMutex, because running operations need it to enter and to leave.
    pool.waitForDone();
    std::unique_lock guard(useMutex);
    // Fetch completions run outside this pool, so an idle pool does not mean that the last Use has
    // ended.
    useEnded.wait(guard, [this] { return uses == 0; });
}

bool EnrichmentPipeline::Core::claim(const QString& id)
{
    std::lock_guard guard(lock);
    if (inFlight.contains(id))
        return false;
    inFlight.insert(id);
    return true;
}

void EnrichmentPipeline::Core::release(const QString& id)
{
    std::lock_guard guard(lock);
    inFlight.remove(id);
}

void EnrichmentPipeline::Core::enrich(const std::shared_ptr<Core>& self, const ClipItem& item)
{
    {
        std::lock_guard guard(useMutex);
        if (stopping)
            return;
    }
    if (claim(item.id))
        queueOperation(self, item.id);
}

void EnrichmentPipeline::Core::backfill(const std::shared_ptr<Core>& self, qint64 limit)
{
    // The limit bounds the rows read, not the items found: if 20 of 300 rows lack a step, 20 are
    // handed on.
    std::vector<ClipItem> due;
    for (ClipItem& item : store.items(newestOfEveryKind(limit))) {
        if (needsEnrichment(item))
            due.push_back(std::move(item));
    }
    if (due.empty())
        return;
    Log::info(Log::enrich(), "backfilling %ld items", long(due.size()));
    for (const ClipItem& item : due)
        enrich(self, item);
}

void EnrichmentPipeline::Core::queueOperation(const std::shared_ptr<Core>& self, const QString& id)
{
    // A strong pointer here would let the pool's own closures keep alive the Core that owns the
    // pool.
    std::weak_ptr<Core> weak = self;
    pool.start([weak, id] {
        ThreadPriority::lowerToBackground();
        std::optional<Use> use = enter(weak);
        if (!use)
            return;
        (*use)->runOperation(weak, id);
        (*use)->release(id);
    });
}

void EnrichmentPipeline::Core::runOperation(const std::weak_ptr<Core>& weak, const QString& id)
{
    // An exception that got out would skip the release() that follows this call and leave the id
    // claimed.
    try {
        const std::optional<ClipItem> stored = store.item(id);
        if (!stored)
            return; // deleted meanwhile
        auto work = std::make_shared<EnrichmentWork>();
        work->item = *stored;
        switch (stored->kind) {
        case ItemKind::image:
        case ItemKind::screenshot:
            ImageThumbnailStage::run(*work, context);
            TextRecognitionStage::run(*work, context);
            break;
        case ItemKind::file:
            FileThumbnailStage::run(*work, context);
            break;
        case ItemKind::app:
            AppIconStage::run(*work, context);
            break;
        case ItemKind::link:
        case ItemKind::text:
        case ItemKind::code:
        case ItemKind::color:
            break;
        }
        persist(*work);
        if (stored->kind == ItemKind::link)
            fetchLinkMetadata(weak, work->item);
    } catch (const std::exception& error) {
        Log::debug(Log::enrich(), "enrichment stopped: %s", error.what());
    } catch (...) {
        Log::debug(Log::enrich(), "enrichment stopped");
    }
}

void EnrichmentPipeline::Core::persist(EnrichmentWork& work)
{
    const ClipItem& enriched = work.item;
    try {
        // The merge sees the row as it is inside the transaction, not the copy read before the
        // stages ran.
        const std::optional<ClipItem> written = store.updateMerging(enriched.id, [&](const ClipItem& stored) -> std::optional<ClipItem> {
            if (services.whileMerging)
                services.whileMerging(enriched.id);
            return merged(stored, enriched);
        });
        // The item went while it was enriched (Clear History, a deletion): the files made for it
        // would be left behind with nothing referring to them.
        if (!written && !store.item(enriched.id))
            store.abandonFiles(work.lease);
    } catch (const std::exception&) {
        // The row stays as it was; a later backfill tries again.
    }
}
