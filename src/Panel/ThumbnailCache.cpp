/*
 * Answers image requests from memory, or decodes library files on a small pool and reports back
 * through the main queue. A miss in image() or prefetch() goes through join, which gathers the
 * waiters of one key, then through startLoad, load and finish; detailImage() starts a decode of
 * its own for a miss and does not join. What the pool tasks need sits in a shared State that they
 * hold weakly, so work that runs after the cache is gone does nothing. Listeners and the sweep
 * timer belong to the main thread, while stateLock covers the waiters and the library.
 */
#include "Panel/ThumbnailCache.h"

#include <QFile>
#include <QImageReader>
#include <QSet>
#include <cmath>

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
    // 60 s / 4 sweeps every 15 s, so a picture goes roughly 60 to 75 s after its last use.
    sweep_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(unusedLimit) / 4);
    sweep_.callOnTimeout([this] {
        letGoUnused();
        if (state_->cache.count() == 0)
            sweep_.stop();
    });
}

ThumbnailCache::~ThumbnailCache()
{
    // state_ is still alive here, so queued decodes run to their end; blocks they posted to the
    // main queue that have not run by then find the state gone and call no completion.
    pool_.waitForDone();
}

void ThumbnailCache::setLibrary(std::shared_ptr<const LibraryPaths> library)
{
    std::lock_guard guard(state_->stateLock);
    state_->library = std::move(library);
}

void ThumbnailCache::setStore(const ClipStore* store)
{
    // A null store clears the library: pictures in memory are still answered, but a miss answers
    // nullopt.
    setLibrary(store ? store->sharedPaths() : nullptr);
}

std::optional<QImage> ThumbnailCache::cached(const QString& key)
{
    return state_->cache.find(key);
}

QString ThumbnailCache::key(const QString& path, Frame frame)
{
    if (frame.isWhole())
        return path;
    // "a.png" filling a 320 by 192 frame becomes "a.png@320x192f"; fitted inside it,
    // "a.png@320x192".
    return path + QStringLiteral("@%1x%2%3").arg(frame.pixels.width()).arg(frame.pixels.height()).arg(frame.fills ? "f" : "");
}

QString ThumbnailCache::detailKey(const QString& path, int maxPixelSize, Frame frame)
{
    return key(path + QLatin1Char('#') + QString::number(maxPixelSize), frame);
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
    // The separator keeps other keys out: evicting "a.png" drops "a.png@320x192f" but not
    // "a.png#2400@320x192f", which is a detail key.
    const QString sized = path + QLatin1Char('@');
    state_->cache.removeIf([&](const QString& key) { return key == path || key.startsWith(sized); });
}

int64_t ThumbnailCache::empty()
{
    return letGo(*state_);
}

int64_t ThumbnailCache::letGoUnused(std::chrono::milliseconds unusedFor)
{
    ImageCache& cache = state_->cache;
    if (cache.count() == 0)
        return 0;
    const int64_t released = cache.removeUnusedSince(ImageCache::Clock::now() - unusedFor);
    if (cache.count() == 0)
        return released + letGo(*state_); // nothing drawn for a while: the views' copies go too
    if (released > 0)
        ProcessMemory::releaseFreeMemory();
    return released;
}

int64_t ThumbnailCache::letGo(State& state)
{
    const int64_t held = state.cache.clear();
    // A copy made first: a listener may stop listening.
    const std::map<int, std::function<void()>> listeners = state.listeners;
    for (const auto& [token, listener] : listeners)
        listener();
    // Comes last because QImage shares its pixels: a picture's memory is freed only when the
    // listeners have dropped their copies too.
    ProcessMemory::releaseFreeMemory();
    return held;
}

int ThumbnailCache::listen(std::function<void()> listener)
{
    // Tokens start at 1 and are not reused, so 0 never names a listener.
    const int token = ++state_->nextListener;
    state_->listeners.emplace(token, std::move(listener));
    return token;
}

void ThumbnailCache::unlisten(int token)
{
    state_->listeners.erase(token);
}

void ThumbnailCache::keepSweeping()
{
    // A QTimer can only be started from its own thread, hence the check for the main queue.
    if (!sweep_.isActive() && MainQueue::isCurrent())
        sweep_.start();
}

void ThumbnailCache::followMemoryPressure(MemoryPressure& pressure)
{
    // Held weakly, since the connection lasts as long as `pressure` and may outlive this cache.
    std::weak_ptr<State> weak = state_;
    QObject::connect(&pressure, &MemoryPressure::lowMemoryWarning, &pressure, [weak] {
        auto state = weak.lock();
        if (!state)
            return;
        const int64_t held = letGo(*state);
        Log::info(Log::ui(), "memory runs short: %.1f MB of display images let go", double(held) / 1e6);
    });
}

std::pair<std::shared_ptr<const LibraryPaths>, bool> ThumbnailCache::join(const QString& key, Completion completion)
{
    std::lock_guard guard(state_->stateLock);
    // isNew is true only for the first request of a key; later ones just add their completion to
    // the list. The library is read under the same lock.
    auto [it, isNew] = state_->inFlight.try_emplace(key);
    it->second.push_back(std::move(completion));
    return {state_->library, isNew};
}

// The completion may run before this returns: with no path, on a hit, or on a miss while no
// library is set.
void ThumbnailCache::image(const std::optional<QString>& path, Completion completion, Frame frame)
{
    if (!path) {
        completion(std::nullopt);
        return;
    }
    if (auto hit = state_->cache.find(key(*path, frame))) {
        completion(std::move(hit));
        return;
    }
    auto [library, startsLoad] = join(key(*path, frame), std::move(completion));
    if (!startsLoad)
        return; // the running load answers this request too
    startLoad(*path, frame, library);
}

void ThumbnailCache::startLoad(const QString& path, Frame frame, std::shared_ptr<const LibraryPaths> library)
{
    const QString cacheKey = key(path, frame);
    if (!library) {
        // The entry made by join has to be removed here too, or later requests for this key would
        // wait for a load that never started.
        finish(state_, cacheKey, std::nullopt);
        return;
    }
    keepSweeping();
    std::weak_ptr<State> weak = state_;
    pool_.start([weak, path, frame, cacheKey, library = std::move(library)] {
        auto state = weak.lock();
        if (!state)
            return;
        auto image = load(*state, *library, path, 0, frame);
        // Inserted before the answer is posted, so that the key is already in memory when finish
        // takes it off the in-flight list.
        if (image)
            state->cache.insert(cacheKey, *image, image->sizeInBytes());
        MainQueue::async([weak, cacheKey, image] {
            if (auto state = weak.lock())
                finish(state, cacheKey, image);
        });
    });
}

void ThumbnailCache::finish(const std::shared_ptr<State>& state, const QString& key, const std::optional<QImage>& image)
{
    std::vector<Completion> waiters;
    {
        std::lock_guard guard(state->stateLock);
        auto it = state->inFlight.find(key);
        if (it == state->inFlight.end())
            return;
        // Waiters are taken and the entry erased under one lock, so each waiter is called once,
        // and a completion that asks for the same key again finds no stale entry to join.
        waiters = std::move(it->second);
        state->inFlight.erase(it);
    }
    // Never while holding the lock: a completion may ask for another image.
    for (auto& waiter : waiters)
        waiter(image);
}

void ThumbnailCache::detailImage(const QString& path, int maxPixelSize, Completion completion, Frame frame)
{
    const QString key = detailKey(path, maxPixelSize, frame);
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
    keepSweeping();
    std::weak_ptr<State> weak = state_;
    pool_.start([weak, path, key, maxPixelSize, frame, library = std::move(library), completion = std::move(completion)] {
        std::optional<QImage> image;
        if (auto state = weak.lock()) {
            image = load(*state, *library, path, maxPixelSize, frame);
            if (image)
                state->cache.insert(key, *image, image->sizeInBytes());
        }
        MainQueue::async([weak, image, completion] {
            if (weak.lock())
                completion(image);
        });
    });
}

void ThumbnailCache::prefetch(const QStringList& paths, Frame frame)
{
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (seen.contains(path))
            continue;
        seen.insert(path);
        // Not counted as a use: a prefetched picture that is never drawn goes with the unused ones.
        if (state_->cache.contains(key(path, frame)))
            continue;
        // The empty completion only opens the in-flight entry; a view that asks meanwhile joins it
        // instead of decoding again.
        auto [library, startsLoad] = join(key(path, frame), [](std::optional<QImage>) {});
        if (startsLoad)
            startLoad(path, frame, library);
    }
}

std::optional<QImage> ThumbnailCache::load(
    State& state, const LibraryPaths& library, const QString& path, int maxPixelSize, Frame frame)
{
    if (path.isEmpty())
        return std::nullopt;
    const auto file = library.resolve(path);
    if (!file)
        return std::nullopt; // outside the library: never read
    // Runs on a pool thread without stateLock, possibly twice at once, so a decoder must cope with
    // parallel calls.
    return state.decoder(*file, maxPixelSize, frame);
}

QSize ThumbnailCache::decodedSize(QSize source, int maxPixelSize, Frame frame)
{
    if (source.isEmpty())
        return source;
    double scale = 1;
    if (maxPixelSize > 0)
        scale = std::min(scale, double(maxPixelSize) / std::max(source.width(), source.height()));
    if (!frame.isWhole()) {
        const double across = double(frame.pixels.width()) / source.width();
        const double down = double(frame.pixels.height()) / source.height();
        // Filling takes the larger ratio so both sides are covered, fitting the smaller. For
        // 4000x3000 in 320x192 the ratios are 0.08 and 0.064: filling decodes 320x240, fitting
        // 256x192.
        scale = std::min(scale, frame.fills ? std::max(across, down) : std::min(across, down));
    }
    if (scale >= 1)
        return source;
    // Rounds up so the frame stays covered; the 1e-6 stops a product such as 320.0000000001 from
    // becoming 321.
    return QSize(std::max(1, int(std::ceil(source.width() * scale - 1e-6))),
        std::max(1, int(std::ceil(source.height() * scale - 1e-6))));
}

std::optional<QImage> ThumbnailCache::decodeFile(const QString& absolutePath, int maxPixelSize, Frame frame)
{
    QImageReader reader(absolutePath);
    // Only bounded decodes apply the file's orientation; image() passes 0 through load, so
    // thumbnails keep their pixels as stored.
    const bool turns = maxPixelSize > 0;
    reader.setAutoTransform(turns);
    QSize size = reader.size();
    // The frame is upright; the file's pixels may lie on their side until turned.
    const bool onItsSide = turns && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (size.isValid()) {
        QSize upright = onItsSide ? size.transposed() : size;
        const QSize decoded = decodedSize(upright, maxPixelSize, frame);
        // Qt scales before it turns, so the size goes back to the file's own axes: 4000x3000 on
        // its side is 3000x4000 upright, fits 2400 as 1800x2400, and is requested as 2400x1800.
        if (decoded != upright)
            reader.setScaledSize(onItsSide ? decoded.transposed() : decoded);
    }
    QImage image = reader.read(); // decodes fully here, not when first drawn
    if (image.isNull())
        return std::nullopt;
    return image;
}
