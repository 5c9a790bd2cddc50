#include "Enrichment/EnrichmentPipeline.h"

#include "Enrichment/FaviconCache.h"
#include "Enrichment/ThumbnailMaker.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

#include <QFile>
#include <QFileInfo>
#include <condition_variable>

namespace {

ClipStore::Filter newestOfEveryKind(qint64 limit)
{
    ClipStore::Filter filter;
    filter.limit = limit;
    return filter;
}

// The address a link's page is fetched from: the link itself when it is a web address, else the page
// it was copied on. Only http and https with a host are fetched.
std::optional<QUrl> pageAddress(const ClipItem& item)
{
    for (const std::optional<QString>& candidate : {item.text, item.source.url}) {
        if (!candidate)
            continue;
        const QUrl url(candidate->trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty())
            return url;
    }
    return std::nullopt;
}

} // namespace

struct EnrichmentPipeline::Core {
    Core(ClipStore& s, std::function<bool()> allowed, Services svc)
        : store(s), networkAllowed(std::move(allowed)), services(std::move(svc))
    {
    }

    ClipStore& store;
    std::function<bool()> networkAllowed;
    Services services;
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
        ~Use()
        {
            if (!core)
                return;
            std::lock_guard guard(core->useMutex);
            if (--core->uses == 0)
                core->useEnded.notify_all();
        }
        Core* operator->() const { return core.get(); }
        std::shared_ptr<Core> core;
    };

    static std::optional<Use> enter(const std::weak_ptr<Core>& weak)
    {
        std::shared_ptr<Core> core = weak.lock();
        if (!core)
            return std::nullopt;
        std::lock_guard guard(core->useMutex);
        if (core->stopping)
            return std::nullopt;
        ++core->uses;
        return Use(std::move(core));
    }

    void stop()
    {
        {
            std::lock_guard guard(useMutex);
            stopping = true;
        }
        pool.clear();
        pool.waitForDone();
        std::unique_lock guard(useMutex);
        useEnded.wait(guard, [this] { return uses == 0; });
    }

    // A working copy and the lease that keeps its new files until the row refers to them.
    struct Work {
        ClipItem item;
        BlobStore::Lease lease;
    };

    bool claim(const QString& id)
    {
        std::lock_guard guard(lock);
        if (inFlight.contains(id))
            return false;
        inFlight.insert(id);
        return true;
    }

    void release(const QString& id)
    {
        std::lock_guard guard(lock);
        inFlight.remove(id);
    }

    void enrich(const std::shared_ptr<Core>& self, const ClipItem& item)
    {
        {
            std::lock_guard guard(useMutex);
            if (stopping)
                return;
        }
        if (claim(item.id))
            queueOperation(self, item.id);
    }

    void backfill(const std::shared_ptr<Core>& self, qint64 limit)
    {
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

    void queueOperation(const std::shared_ptr<Core>& self, const QString& id)
    {
        std::weak_ptr<Core> weak = self;
        pool.start([weak, id] {
            std::optional<Use> use = enter(weak);
            if (!use)
                return;
            (*use)->runOperation(weak, id);
            (*use)->release(id);
        });
    }

    void runOperation(const std::weak_ptr<Core>& weak, const QString& id)
    {
        try {
            const std::optional<ClipItem> stored = store.item(id);
            if (!stored)
                return; // deleted meanwhile
            auto work = std::make_shared<Work>();
            work->item = *stored;
            switch (stored->kind) {
            case ItemKind::image:
            case ItemKind::screenshot:
                makeImageThumbnail(*work);
                recognizeText(*work);
                break;
            case ItemKind::file:
                makeFileThumbnail(*work);
                break;
            case ItemKind::app:
                makeAppIcon(*work);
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

    std::optional<QByteArray> readBlob(const ClipItem& item) const
    {
        if (!item.blobPath || item.blobPath->isEmpty())
            return std::nullopt;
        const std::optional<QString> file = store.paths.resolve(*item.blobPath);
        if (!file)
            return std::nullopt;
        QFile blob(*file);
        if (!blob.open(QIODevice::ReadOnly))
            return std::nullopt;
        return blob.readAll();
    }

    // Stores thumbnail bytes; none when the write fails.
    std::optional<QString> storeThumbnail(Work& work, const QByteArray& bytes, const QString& extension)
    {
        try {
            return store.blobs.store(bytes, extension, BlobStore::Directory::thumbnails, &work.lease);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void makeImageThumbnail(Work& work)
    {
        ClipItem& item = work.item;
        if (item.enrichment.contains(EnrichmentState::thumbnail))
            return;
        const std::optional<QByteArray> bytes = readBlob(item);
        if (!bytes)
            return;
        const std::optional<QByteArray> thumbnail = services.thumbnailData(*bytes);
        if (!thumbnail)
            return;
        const std::optional<QString> path = storeThumbnail(work, *thumbnail, ThumbnailMaker::fileExtension(*thumbnail));
        if (!path)
            return;
        item.thumbnailPath = *path;
        if (const std::optional<QString> tint = services.averageColorHex(*thumbnail))
            item.metadata["tint"] = *tint;
        item.enrichment.insert(EnrichmentState::thumbnail);
    }

    void recognizeText(Work& work)
    {
        ClipItem& item = work.item;
        if (item.enrichment.contains(EnrichmentState::ocr))
            return;
        const std::optional<QByteArray> bytes = readBlob(item);
        if (!bytes)
            return;
        item.enrichment.insert(EnrichmentState::ocr);
        const std::optional<TextRecognizer::Result> result = services.recognizeText(*bytes);
        if (!result || !(result->confidence > 0.3f))
            return;
        item.ocrText = result->text;
        if (item.kind == ItemKind::screenshot && !item.title) {
            if (const std::optional<QString> title = services.suggestedTitle(result->text))
                item.title = *title;
        }
    }

    void makeFileThumbnail(Work& work)
    {
        ClipItem& item = work.item;
        const auto path = item.metadata.find("path");
        if (item.enrichment.contains(EnrichmentState::thumbnail) || path == item.metadata.end())
            return;
        if (!QFileInfo::exists(path->second)) {
            item.enrichment.insert(EnrichmentState::thumbnail);
            return;
        }
        // The preview may answer late or never; a late answer is dropped, not raced with the read below.
        struct Handoff {
            std::mutex mutex;
            std::condition_variable ready;
            bool delivered = false;
            bool abandoned = false;
            std::optional<QByteArray> bytes;
        };
        auto handoff = std::make_shared<Handoff>();
        services.fileThumbnailData(QUrl::fromLocalFile(path->second), [handoff](std::optional<QByteArray> bytes) {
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
            handoff->ready.wait_for(guard, std::chrono::duration<double>(fileThumbnailWaitSeconds),
                                    [&] { return handoff->delivered; });
            handoff->abandoned = true;
            bytes = std::move(handoff->bytes);
        }
        item.enrichment.insert(EnrichmentState::thumbnail);
        if (bytes && !bytes->isEmpty()) {
            if (const auto stored = storeThumbnail(work, *bytes, ThumbnailMaker::fileExtension(*bytes)))
                item.thumbnailPath = *stored;
        }
    }

    void makeAppIcon(Work& work)
    {
        ClipItem& item = work.item;
        const auto path = item.metadata.find("path");
        if (item.enrichment.contains(EnrichmentState::thumbnail) || path == item.metadata.end())
            return;
        item.enrichment.insert(EnrichmentState::thumbnail);
        if (const std::optional<QByteArray> icon = services.appIconData(path->second)) {
            if (const auto stored = storeThumbnail(work, *icon, QStringLiteral("png")))
                item.thumbnailPath = *stored;
        }
    }

    // Starts the page fetch and returns; the results are written back when the page, its preview image
    // and its site icon have all answered.
    void fetchLinkMetadata(const std::weak_ptr<Core>& weak, const ClipItem& item)
    {
        if (networkAllowed && !networkAllowed())
            return;
        const std::optional<QUrl> url = pageAddress(item);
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
    void applyPage(const std::weak_ptr<Core>& weak, const ClipItem& item, const LinkMetadata::Result& page)
    {
        auto work = std::make_shared<Work>();
        work->item = item;
        ClipItem& copy = work->item;
        copy.enrichment.insert(EnrichmentState::linkMetadata);
        if (page.title && !page.title->isEmpty()) {
            copy.title = page.title;
            copy.source.pageTitle = page.title;
        }
        if (page.description && !page.description->isEmpty())
            copy.metadata["description"] = *page.description;
        if (page.siteName)
            copy.metadata["siteName"] = *page.siteName;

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
            QThreadPool::globalInstance()->start([weak, work] {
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
                        (*use)->applyPreviewImage(*work, *bytes);
                }
                leave();
            });
        }
        if (page.faviconURL) {
            enterGroup();
            services.favicon(*page.faviconURL, store, [weak, work, leave](std::optional<QString> path) {
                if (path) {
                    work->item.metadata["faviconPath"] = *path;
                    const std::optional<QString>& domain = work->item.source.domain;
                    if (domain && !domain->isEmpty()) {
                        if (std::optional<Use> use = enter(weak))
                            (*use)->store.recordFavicon(*domain, *path);
                    }
                }
                leave();
            });
        }
        leave(); // the page's own share of the group
    }

    void applyPreviewImage(Work& work, const QByteArray& bytes)
    {
        const std::optional<QByteArray> thumbnail = services.thumbnailData(bytes);
        if (!thumbnail)
            return;
        const std::optional<QString> path = storeThumbnail(work, *thumbnail, ThumbnailMaker::fileExtension(*thumbnail));
        if (!path)
            return;
        ClipItem& item = work.item;
        item.thumbnailPath = *path;
        item.enrichment.insert(EnrichmentState::thumbnail);
        if (const std::optional<QSizeF> size = services.pixelSize(*thumbnail); size && size->height() > 0)
            item.metadata["imageAspect"] = QString::asprintf("%.4f", size->width() / size->height());
        if (const std::optional<QString> tint = services.averageColorHex(*thumbnail))
            item.metadata["tint"] = *tint;
    }

    // Reads the stored row, merges the enriched copy into it and writes it, in one write transaction.
    void persist(Work& work)
    {
        const ClipItem& enriched = work.item;
        try {
            const std::optional<ClipItem> written = store.updateMerging(enriched.id, [&](const ClipItem& stored) -> std::optional<ClipItem> {
                if (services.whileMerging)
                    services.whileMerging(enriched.id);
                return merged(stored, enriched);
            });
            // The item went while it was enriched (Clear History, a deletion): the files made for it
            // would be left behind with nothing referring to them.
            if (!written && !store.item(enriched.id))
                store.removeUnreferencedFiles(work.lease.release());
        } catch (const std::exception&) {
            // The row stays as it was; a later backfill tries again.
        }
    }
};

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
    core_->pool.setThreadPriority(QThread::LowPriority);
    core_->pool.setExpiryTimeout(-1); // threads keep their text recognition engines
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
    std::weak_ptr<Core> weak = core_;
    core_->pool.start([weak, limit] {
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

ClipItem EnrichmentPipeline::merged(const ClipItem& stored, const ClipItem& enriched)
{
    ClipItem result = stored;
    if (!result.title)
        result.title = enriched.title;
    if (enriched.ocrText)
        result.ocrText = enriched.ocrText;
    if (enriched.thumbnailPath)
        result.thumbnailPath = enriched.thumbnailPath;
    result.enrichment = stored.enrichment.united(enriched.enrichment);
    for (const auto& [key, value] : enriched.metadata)
        result.metadata.emplace(key, value); // a stored value is never replaced
    if (!result.source.pageTitle)
        result.source.pageTitle = enriched.source.pageTitle;
    return result;
}
