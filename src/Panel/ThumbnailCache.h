#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Panel/ImageCache.h"
#include "Panel/ThumbnailFrame.h"
#include "Store/LibraryPaths.h"

class ClipStore;
class MemoryPressure;

// Decodes the library's display images off the main thread and keeps them in memory: one process-wide
// instance. Requests and completions are on the main thread; decoding runs on a pool of two threads, and
// each picture is decoded once at a time however many requests wait for it. Stored paths are read only
// through the library's resolver, so a path that leaves the library reads nothing. A picture is held at
// the size it is drawn at, and let go once it has not been drawn for `unusedLimit`.
class ThumbnailCache {
public:
    using Completion = std::function<void(std::optional<QImage>)>;

    using Frame = ThumbnailFrame;

    // Reads and decodes a file; `maxPixelSize` 0 means no bound, else fit within it; then no larger than
    // `frame` needs (never enlarged).
    using Decoder = std::function<std::optional<QImage>(const QString& absolutePath, int maxPixelSize, Frame frame)>;

    static constexpr size_t maxEntries = 600;
    static constexpr int64_t maxCost = 220LL * 1048576;
    static constexpr int detailPixelSize = 2400;
    // A picture not drawn for this long (the panel put away for a minute) is let go.
    static constexpr std::chrono::seconds unusedLimit{60};

    static ThumbnailCache& shared();

    explicit ThumbnailCache(Decoder decoder = decodeFile);
    ~ThumbnailCache();

    // The library the stored paths are relative to: the store's own value, shared, so that decodes still
    // running when the store closes read the folder it had. None until the application hands it over.
    void setLibrary(std::shared_ptr<const LibraryPaths> library);
    void setStore(const ClipStore* store);

    void image(const std::optional<QString>& path, Completion completion, Frame frame = {});
    void detailImage(const QString& path, int maxPixelSize, Completion completion, Frame frame = {});
    void prefetch(const QStringList& paths, Frame frame = {});
    // Drops a path's images (not its detail images) from memory, e.g. before its file is deleted.
    void evict(const QString& path);
    // Lets every decoded image go and hands the memory back to the system; they are decoded again when
    // next drawn. Answers the bytes of pixels that were held.
    int64_t empty();
    // Lets go of the images not drawn (asked for) within `unusedFor`; when that is every image, as
    // `empty()` does. Answers the bytes let go. Runs by itself every quarter of `unusedLimit` while
    // anything is held.
    int64_t letGoUnused(std::chrono::milliseconds unusedFor = unusedLimit);
    // Empties the cache whenever `pressure` reports that the system runs short of memory, for as long as
    // `pressure` lives.
    void followMemoryPressure(MemoryPressure& pressure);
    // Calls `listener` on the main thread each time every image has been let go, so that the views drop
    // the copies they paint from (they ask again when next painted). Answers a token for `unlisten`.
    int listen(std::function<void()> listener);
    void unlisten(int token);

    // What is in memory now, without loading.
    std::optional<QImage> cached(const QString& key);
    std::optional<QImage> cached(const QString& path, Frame frame) { return cached(key(path, frame)); }
    static QString key(const QString& path, Frame frame);
    static QString detailKey(const QString& path, int maxPixelSize, Frame frame = {});
    // Paths being loaded now (for tests and diagnostics).
    size_t inFlightCount();
    // Waits until every queued decode has run (tests and teardown).
    void waitForDecodes();

    static std::optional<QImage> decodeFile(const QString& absolutePath, int maxPixelSize, Frame frame = {});
    // The size to decode a picture of `source` pixels at for `frame` within `maxPixelSize` (0: no bound).
    static QSize decodedSize(QSize source, int maxPixelSize, Frame frame);

private:
    struct State {
        std::mutex stateLock; // guards inFlight and library
        std::map<QString, std::vector<Completion>> inFlight; // by key
        std::shared_ptr<const LibraryPaths> library;
        ImageCache cache{maxEntries, maxCost};
        Decoder decoder;
        std::map<int, std::function<void()>> listeners; // main thread only
        int nextListener = 0;
    };

    // Registers a waiter; answers the library and whether this request starts the load.
    std::pair<std::shared_ptr<const LibraryPaths>, bool> join(const QString& key, Completion completion);
    void startLoad(const QString& path, Frame frame, std::shared_ptr<const LibraryPaths> library);
    // Keeps the sweep of unused images running while anything may be held (main thread).
    void keepSweeping();
    static int64_t letGo(State& state);
    static void finish(const std::shared_ptr<State>& state, const QString& key, const std::optional<QImage>& image);
    static std::optional<QImage> load(
        State& state, const LibraryPaths& library, const QString& path, int maxPixelSize, Frame frame);

    std::shared_ptr<State> state_;
    QTimer sweep_;
    QThreadPool pool_;
};
