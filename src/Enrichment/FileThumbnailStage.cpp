#include "Enrichment/FileThumbnailStage.h"

#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Enrichment/ThumbnailMaker.h"
#include "Model/MetadataKeys.h"

namespace {

// The preview may answer late or never; a late answer is dropped, not raced with the waiting read.
struct Handoff {
    std::mutex mutex;
    std::condition_variable ready;
    bool delivered = false;
    bool abandoned = false;
    std::optional<QByteArray> bytes;
};

} // namespace

void FileThumbnailStage::run(EnrichmentWork& work, const EnrichmentContext& context)
{
    ClipItem& item = work.item;
    const auto path = item.metadata.find(MetadataKeys::path);
    if (item.enrichment.contains(EnrichmentState::thumbnail) || path == item.metadata.end())
        return;
    // Not even a look here whether the file is there: only the preview's child process touches it.
    auto handoff = std::make_shared<Handoff>();
    context.services.fileThumbnailData(QUrl::fromLocalFile(path->second), [handoff](std::optional<QByteArray> bytes) {
        std::lock_guard guard(handoff->mutex);
        if (handoff->abandoned || handoff->delivered)
            return;
        handoff->bytes = std::move(bytes);
        handoff->delivered = true;
        handoff->ready.notify_all();
    });
    std::optional<QByteArray> bytes;
    {
        std::unique_lock guard(handoff->mutex);
        handoff->ready.wait_for(guard, std::chrono::duration<double>(EnrichmentPipeline::fileThumbnailWaitSeconds),
                                [&] { return handoff->delivered; });
        handoff->abandoned = true;
        bytes = std::move(handoff->bytes);
    }
    item.enrichment.insert(EnrichmentState::thumbnail);
    if (bytes && !bytes->isEmpty()) {
        if (const auto stored = context.storeThumbnail(work, *bytes, ThumbnailMaker::fileExtension(*bytes)))
            item.thumbnailPath = *stored;
    }
}
