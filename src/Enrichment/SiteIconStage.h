#pragma once

#include <QString>

#include "Enrichment/EnrichmentWork.h"

class ClipStore;

// A link's stored site icon: the item refers to it, and so does its source domain's site-icon record.
class SiteIconStage {
public:
    static void apply(EnrichmentWork& work, const QString& path, ClipStore& store);
};
