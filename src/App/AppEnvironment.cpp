/*
 * Wires the store, settings, capture, enrichment and clipboard objects together and runs slow
 * history deletions on a one-thread pool. Captured items reach the pipeline through a callback set
 * in the constructor; nothing is polled until startCapturing() is called. Queued deletions hold
 * the store only weakly, and the destructor drains the pool before the members go.
 */
#include "App/AppEnvironment.h"

#include "Store/Settings.h"
#include "Capture/CaptureService.h"
#include "Capture/ClipboardMonitor.h"
#include "Enrichment/EnrichmentPipeline.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

AppEnvironment::AppEnvironment(Settings& settings_, const LibraryPaths& paths)
    : store(LibraryRecovery::open(paths, recovery_)),
      settings(settings_),
      capture(std::make_unique<CaptureService>(*store, settings)),
      enrichment(std::make_unique<EnrichmentPipeline>(*store)),
      clipboard(std::make_unique<ClipboardMonitor>(*capture, settings))
{
    // The callback does not own the pipeline, and the pipeline is destroyed before the capture
    // service that holds the callback, so no capture may run by then.
    EnrichmentPipeline* pipeline = enrichment.get();
    capture->enricher = [pipeline](const ClipItem& item) { pipeline->enrich(item); };
    background_.setMaxThreadCount(1);
    background_.setThreadPriority(QThread::IdlePriority);
}

AppEnvironment::~AppEnvironment()
{
    // The members go in reverse order (the monitor, the pipeline with its running operations, the
    // capture service); the prune must be over before the store goes with them.
    clipboard->stop();
    // clear() drops tasks that have not started; without it waitForDone() would run those too, not
    // just the current one.
    background_.clear();
    background_.waitForDone();
}

void AppEnvironment::startCapturing()
{
    clipboard->start();
    enrichment->queueBackfill(EnrichmentPipeline::launchBackfillLimit);
    pruneExpiredHistory();
}

void AppEnvironment::pruneExpiredHistory()
{
    const qint64 days = settings.defaults().integerForKey(QString::fromLatin1(Settings::historyRetentionDaysKey));
    if (days < 1)
        return;
    // A queued task does not keep the store alive; it takes a strong reference only while it runs.
    std::weak_ptr<ClipStore> weak = store;
    background_.start([weak, days] {
        const std::shared_ptr<ClipStore> library = weak.lock();
        if (!library)
            return;
        if (const qint64 pruned = library->pruneHistory(days); pruned > 0)
            Log::info(Log::store(), "pruned %ld expired history items", long(pruned));
    });
}

void AppEnvironment::finishClearingCutShort(std::function<void(qint64 deleted)> told)
{
    std::weak_ptr<ClipStore> weak = store;
    background_.start([weak, told = std::move(told)] {
        const std::shared_ptr<ClipStore> library = weak.lock();
        if (!library)
            return;
        // No value means `told` is not called; a finished clearing that deleted 0 items still
        // reports.
        if (const std::optional<qint64> finished = library->finishClearing())
            MainQueue::async([told, deleted = *finished] { told(deleted); });
    });
}
