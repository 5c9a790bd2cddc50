#include "Panel/ThumbnailCache.h"

#include <QFile>
#include <QImageReader>
#include <QSet>

#include "Platform/MemoryPressure.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"
#include "Util/ProcessMemory.h"

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache* instance = new ThumbnailCache(); // lives for the whole process
    return *instance;
}

ThumbnailCache::ThumbnailCache(Decoder decoder) : state_(std::make_shared<State>())
{
    state_->decoder = std::move(decoder);
    pool_.setObjectName(QStringLiteral("app.tavrix.thumbnails"));
    pool_.setMaxThreadCount(2);
}

ThumbnailCache::~ThumbnailCache()
{
    pool_.waitForDone();
}

void ThumbnailCache::setLibrary(std::shared_ptr<const LibraryPaths> library)
{
    std::lock_guard guard(state_->stateLock);
    state_->library = std::move(library);
}

void ThumbnailCache::setStore(const ClipStore* store)
{
    setLibrary(store ? store->sharedPaths() : nullptr);
}

std::optional<QImage> ThumbnailCache::cached(const QString& key)
{
    return state_->cache.find(key);
}

QString ThumbnailCache::detailKey(const QString& path, int maxPixelSize)
{
    return path + QLatin1Char('#') + QString::number(maxPixelSize);
}

size_t ThumbnailCache::inFlightCount()
{
    std::lock_guard guard(state_->stateLock);
    return state_->inFlight.size();
}

void ThumbnailCache::waitForDecodes()
{
    pool_.waitForDone();
}

void ThumbnailCache::evict(const QString& path)
{
    state_->cache.remove(path);
}

int64_t ThumbnailCache::empty()
{
    return letGo(*state_);
}

int64_t ThumbnailCache::letGo(State& state)
{
    const int64_t held = state.cache.clear();
    ProcessMemory::releaseFreeMemory();
    return held;
}

void ThumbnailCache::followMemoryPressure(MemoryPressure& pressure)
{
    std::weak_ptr<State> weak = state_;
    QObject::connect(&pressure, &MemoryPressure::lowMemoryWarning, &pressure, [weak] {
        auto state = weak.lock();
        if (!state)
            return;
        const int64_t held = letGo(*state);
        Log::info(Log::ui(), "memory runs short: %.1f MB of display images let go", double(held) / 1e6);
    });
}

std::pair<std::shared_ptr<const LibraryPaths>, bool> ThumbnailCache::join(const QString& path, Completion completion)
{
    std::lock_guard guard(state_->stateLock);
    auto [it, isNew] = state_->inFlight.try_emplace(path);
    it->second.push_back(std::move(completion));
    return {state_->library, isNew};
}

void ThumbnailCache::image(const std::optional<QString>& path, Completion completion)
{
    if (!path) {
        completion(std::nullopt);
        return;
    }
    if (auto hit = state_->cache.find(*path)) {
        completion(std::move(hit));
        return;
    }
    auto [library, startsLoad] = join(*path, std::move(completion));
    if (!startsLoad)
        return; // the running load answers this request too
    startLoad(*path, library);
}

void ThumbnailCache::startLoad(const QString& path, std::shared_ptr<const LibraryPaths> library)
{
    if (!library) {
        finish(state_, path, std::nullopt);
        return;
    }
    std::weak_ptr<State> weak = state_;
    pool_.start([weak, path, library = std::move(library)] {
        auto state = weak.lock();
        if (!state)
            return;
        auto image = load(*state, *library, path, 0);
        if (image)
            state->cache.insert(path, *image, image->sizeInBytes());
        MainQueue::async([weak, path, image] {
            if (auto state = weak.lock())
                finish(state, path, image);
        });
    });
}

void ThumbnailCache::finish(const std::shared_ptr<State>& state, const QString& path, const std::optional<QImage>& image)
{
    std::vector<Completion> waiters;
    {
        std::lock_guard guard(state->stateLock);
        auto it = state->inFlight.find(path);
        if (it == state->inFlight.end())
            return;
        waiters = std::move(it->second);
        state->inFlight.erase(it);
    }
    // Never while holding the lock: a completion may ask for another image.
    for (auto& waiter : waiters)
        waiter(image);
}

void ThumbnailCache::detailImage(const QString& path, int maxPixelSize, Completion completion)
{
    const QString key = detailKey(path, maxPixelSize);
    if (auto hit = state_->cache.find(key)) {
        completion(std::move(hit));
        return;
    }
    std::shared_ptr<const LibraryPaths> library;
    {
        std::lock_guard guard(state_->stateLock);
        library = state_->library;
    }
    if (!library) {
        completion(std::nullopt);
        return;
    }
    std::weak_ptr<State> weak = state_;
    pool_.start([weak, path, key, maxPixelSize, library = std::move(library), completion = std::move(completion)] {
        std::optional<QImage> image;
        if (auto state = weak.lock()) {
            image = load(*state, *library, path, maxPixelSize);
            if (image)
                state->cache.insert(key, *image, image->sizeInBytes());
        }
        MainQueue::async([weak, image, completion] {
            if (weak.lock())
                completion(image);
        });
    });
}

void ThumbnailCache::prefetch(const QStringList& paths)
{
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (seen.contains(path))
            continue;
        seen.insert(path);
        if (state_->cache.find(path))
            continue;
        auto [library, startsLoad] = join(path, [](std::optional<QImage>) {});
        if (startsLoad)
            startLoad(path, library);
    }
}

std::optional<QImage> ThumbnailCache::load(State& state, const LibraryPaths& library, const QString& path, int maxPixelSize)
{
    if (path.isEmpty())
        return std::nullopt;
    const auto file = library.resolve(path);
    if (!file)
        return std::nullopt; // outside the library: never read
    return state.decoder(*file, maxPixelSize);
}

std::optional<QImage> ThumbnailCache::decodeFile(const QString& absolutePath, int maxPixelSize)
{
    QImageReader reader(absolutePath);
    reader.setAutoTransform(maxPixelSize > 0);
    if (maxPixelSize > 0) {
        QSize size = reader.size();
        if (size.isValid() && std::max(size.width(), size.height()) > maxPixelSize) {
            size.scale(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
            reader.setScaledSize(size);
        }
    }
    QImage image = reader.read(); // decodes fully here, not when first drawn
    if (image.isNull())
        return std::nullopt;
    return image;
}
