#pragma once

#include "Enrichment/EnrichmentContext.h"

// The preview of a copied file. Waits a bounded time for it; once waited for (or when the file is gone) the
// flag is set whatever came back, so it is not tried again.
class FileThumbnailStage {
public:
    static void run(EnrichmentWork& work, const EnrichmentContext& context);
};
