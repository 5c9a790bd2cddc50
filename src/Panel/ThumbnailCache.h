#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Panel/ImageCache.h"
#include "Store/LibraryPaths.h"

class ClipStore;
class MemoryPressure;

// Decodes the library's display images off the main thread and keeps them in memory: one process-wide
// instance. Requests and completions are on the main thread; decoding runs on a pool of two threads, and
// each path is decoded once at a time however many requests wait for it. Stored paths are read only
// through the library's resolver, so a path that leaves the library reads nothing.
class ThumbnailCache {
public:
    using Completion = std::function<void(std::optional<QImage>)>;
    // Reads and decodes a file; `maxPixelSize` 0 means the full image, else fit within it (never enlarged).
    using Decoder = std::function<std::optional<QImage>(const QString& absolutePath, int maxPixelSize)>;

    static constexpr size_t maxEntries = 600;
    static constexpr int64_t maxCost = 220LL * 1048576;
    static constexpr int detailPixelSize = 2400;

    static ThumbnailCache& shared();

    explicit ThumbnailCache(Decoder decoder = decodeFile);
    ~ThumbnailCache();

    // The library the stored paths are relative to: the store's own value, shared, so that decodes still
    // running when the store closes read the folder it had. None until the application hands it over.
    void setLibrary(std::shared_ptr<const LibraryPaths> library);
    void setStore(const ClipStore* store);

    void image(const std::optional<QString>& path, Completion completion);
    void detailImage(const QString& path, int maxPixelSize, Completion completion);
    void prefetch(const QStringList& paths);
    // Drops a path's image (not its detail images) from memory, e.g. before its file is deleted.
    void evict(const QString& path);
    // Lets every decoded image go and hands the memory back to the system; they are decoded again when
    // next drawn. Answers the bytes of pixels that were held.
    int64_t empty();
    // Empties the cache whenever `pressure` reports that the system runs short of memory, for as long as
    // `pressure` lives.
    void followMemoryPressure(MemoryPressure& pressure);

    // What is in memory now, without loading.
    std::optional<QImage> cached(const QString& key);
    static QString detailKey(const QString& path, int maxPixelSize);
    // Paths being loaded now (for tests and diagnostics).
    size_t inFlightCount();
    // Waits until every queued decode has run (tests and teardown).
    void waitForDecodes();

    static std::optional<QImage> decodeFile(const QString& absolutePath, int maxPixelSize);

private:
    struct State {
        std::mutex stateLock; // guards inFlight and library
        std::map<QString, std::vector<Completion>> inFlight;
        std::shared_ptr<const LibraryPaths> library;
        ImageCache cache{maxEntries, maxCost};
        Decoder decoder;
    };

    // Registers a waiter; answers the library and whether this request starts the load.
    std::pair<std::shared_ptr<const LibraryPaths>, bool> join(const QString& path, Completion completion);
    void startLoad(const QString& path, std::shared_ptr<const LibraryPaths> library);
    static int64_t letGo(State& state);
    static void finish(const std::shared_ptr<State>& state, const QString& path, const std::optional<QImage>& image);
    static std::optional<QImage> load(State& state, const LibraryPaths& library, const QString& path, int maxPixelSize);

    std::shared_ptr<State> state_;
    QThreadPool pool_;
};
