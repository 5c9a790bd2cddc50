#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "Enrichment/EnrichmentPipeline.h"
#include "Enrichment/EnrichmentWork.h"

class ClipStore;

// What every enrichment stage works with: the program's services and the library's content files.
class EnrichmentContext {
public:
    EnrichmentContext(ClipStore& store, const EnrichmentPipeline::Services& services);

    // The whole content file of the item; none when it has none or it cannot be read.
    std::optional<QByteArray> readBlob(const ClipItem& item) const;
    // Stores thumbnail bytes under the work's lease; none when the write fails.
    std::optional<QString> storeThumbnail(EnrichmentWork& work, const QByteArray& bytes, const QString& extension) const;
    // Makes the thumbnail of image bytes, stores it as the item's thumbnail and takes its tint; answers the
    // thumbnail, or none (the item unchanged) when it cannot be made or stored.
    std::optional<QByteArray> storeThumbnailOf(EnrichmentWork& work, const QByteArray& image) const;

    ClipStore& store;
    const EnrichmentPipeline::Services& services;
};
