#pragma once

#include <QByteArray>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Enrichment/LinkMetadata.h"
#include "Enrichment/TextRecognizer.h"
#include "Model/ClipItem.h"

class ClipStore;

// Enriches stored items in the background: thumbnails, tint and recognised text for images and
// screenshots, previews for files, icons for applications, page metadata, preview image and site icon
// for links. Each item's results are merged into its stored row in one write transaction, so a pin, a
// title or a deletion made meanwhile always wins. Any thread may call.
class EnrichmentPipeline {
public:
    using BytesCompletion = std::function<void(std::optional<QByteArray>)>;
    using PathCompletion = std::function<void(std::optional<QString>)>;
    using PageCompletion = std::function<void(std::optional<LinkMetadata::Result>)>;

    // What the stages use of the rest of the program; tests replace single entries.
    struct Services {
        std::function<std::optional<QByteArray>(const QByteArray&)> thumbnailData;
        std::function<std::optional<QString>(const QByteArray&)> averageColorHex;
        std::function<std::optional<QSizeF>(const QByteArray&)> pixelSize;
        std::function<std::optional<TextRecognizer::Result>(const QByteArray&)> recognizeText;
        std::function<std::optional<QString>(const QString&)> suggestedTitle;
        std::function<void(const QUrl&, BytesCompletion)> fileThumbnailData;
        std::function<std::optional<QByteArray>(const QString&)> appIconData;
        std::function<void(const QUrl&, PageCompletion)> fetchPage;
        std::function<void(const QUrl&, BytesCompletion)> fetchImage;
        std::function<void(const QUrl&, ClipStore&, PathCompletion)> favicon;
        // Runs inside the write transaction of each write-back, after the stored row was read.
        std::function<void(const QString& id)> whileMerging;

        static Services standard();
    };

    static constexpr int maxConcurrentOperations = 2;
    static constexpr double fileThumbnailWaitSeconds = 6;
    static constexpr qint64 launchBackfillLimit = 300;

    explicit EnrichmentPipeline(ClipStore& store, std::function<bool()> networkAllowed = {},
                                Services services = Services::standard());
    // Drops queued operations and waits for running ones; later page completions find it gone.
    ~EnrichmentPipeline();
    EnrichmentPipeline(const EnrichmentPipeline&) = delete;
    EnrichmentPipeline& operator=(const EnrichmentPipeline&) = delete;

    // Queues one enrichment of the item unless one is already queued or running for its id. Returns at once.
    void enrich(const ClipItem& item);
    // Hands the newest `limit` items that still lack a step their kind needs to enrich(), here and now.
    void backfill(qint64 limit);
    // Adds one operation to `queue()` that runs backfill(limit).
    void queueBackfill(qint64 limit = launchBackfillLimit);

    // The operation queue "app.tavrix.enrichment": two at a time, low priority.
    QThreadPool& queue();
    bool isInFlight(const QString& id) const;

    // Whether a stored item lacks a step that its kind needs (what the backfill takes up).
    static bool needsEnrichment(const ClipItem& item);
    // The write-back rule: the stored row wins for what it already has.
    static ClipItem merged(const ClipItem& stored, const ClipItem& enriched);

private:
    struct Core;
    std::shared_ptr<Core> core_;
};
