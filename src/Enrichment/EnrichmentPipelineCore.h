#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "Enrichment/EnrichmentContext.h"
#include "Enrichment/EnrichmentPipeline.h"
#include "Enrichment/EnrichmentWork.h"

// What a pipeline shares with its queued operations and pending fetches. Scheduling (the in-flight set,
// the queue, the pipeline's end) lives in EnrichmentPipelineCore.cpp, the link fetches in
// EnrichmentPipelineLinks.cpp; the stages are types of their own.
struct EnrichmentPipeline::Core {
    Core(ClipStore& s, std::function<bool()> allowed, Services svc);

    ClipStore& store;
    std::function<bool()> networkAllowed;
    Services services;
    EnrichmentContext context{store, services};
    QThreadPool pool;

    mutable std::mutex lock; // guards inFlight only
    QSet<QString> inFlight;

    // Work that touches the store runs inside a Use; the pipeline's end waits for every Use to finish
    // and refuses new ones, so nothing touches the store once the pipeline is gone.
    std::mutex useMutex;
    std::condition_variable useEnded;
    int uses = 0;
    bool stopping = false;

    class Use {
    public:
        explicit Use(std::shared_ptr<Core> c) : core(std::move(c)) {}
        Use(Use&& other) noexcept : core(std::move(other.core)) {}
        ~Use();
        Core* operator->() const { return core.get(); }
        std::shared_ptr<Core> core;
    };

    static std::optional<Use> enter(const std::weak_ptr<Core>& weak);
    void stop();

    bool claim(const QString& id);
    void release(const QString& id);
    void enrich(const std::shared_ptr<Core>& self, const ClipItem& item);
    void backfill(const std::shared_ptr<Core>& self, qint64 limit);
    void queueOperation(const std::shared_ptr<Core>& self, const QString& id);
    void runOperation(const std::weak_ptr<Core>& weak, const QString& id);

    // Starts the page fetch and returns; the results are written back when the page, its preview image
    // and its site icon have all answered.
    void fetchLinkMetadata(const std::weak_ptr<Core>& weak, const ClipItem& item);
    void applyPage(const std::weak_ptr<Core>& weak, const ClipItem& item, const LinkMetadata::Result& page);

    // Reads the stored row, merges the enriched copy into it and writes it, in one write transaction.
    void persist(EnrichmentWork& work);
};
