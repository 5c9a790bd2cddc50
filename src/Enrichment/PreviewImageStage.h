#pragma once

#include "Enrichment/EnrichmentContext.h"

// A link's preview image: its thumbnail is stored and becomes the item's, with its aspect ratio and tint.
// Any failure changes nothing.
class PreviewImageStage {
public:
    static void run(EnrichmentWork& work, const EnrichmentContext& context, const QByteArray& bytes);
};
