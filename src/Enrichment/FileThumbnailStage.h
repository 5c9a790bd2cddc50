#pragma once

#include "Enrichment/EnrichmentContext.h"

// The preview of a copied file. Waits a bounded time for it; once waited for the flag is set whatever
// came back (none for a file that is gone), so it is not tried again.
class FileThumbnailStage {
public:
    static void run(EnrichmentWork& work, const EnrichmentContext& context);
};
