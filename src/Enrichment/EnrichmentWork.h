#pragma once

#include "Model/ClipItem.h"
#include "Store/BlobStore.h"

// A working copy of an item under enrichment, and the lease that keeps the files made for it until the
// item's row refers to them.
struct EnrichmentWork {
    ClipItem item;
    BlobStore::Lease lease;
};
