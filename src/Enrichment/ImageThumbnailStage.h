#pragma once

#include "Enrichment/EnrichmentContext.h"

// The thumbnail of an image or screenshot, with its tint; the flag is set only once a thumbnail is stored.
class ImageThumbnailStage {
public:
    static void run(EnrichmentWork& work, const EnrichmentContext& context);
};
