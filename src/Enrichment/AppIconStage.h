#pragma once

#include "Enrichment/EnrichmentContext.h"

// The icon of a copied application, stored as PNG. The flag is set before trying: it is tried once.
class AppIconStage {
public:
    static void run(EnrichmentWork& work, const EnrichmentContext& context);
};
