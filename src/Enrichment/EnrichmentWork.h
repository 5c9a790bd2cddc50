#pragma once

#include "Model/ClipItem.h"
#include "Store/BlobStore.h"

// A working copy of an item under enrichment, and the leases that keep the files it will refer to until
// the item's row does.
struct EnrichmentWork {
    ClipItem item;
    // Files made for this item; removed again when the item went meanwhile.
    BlobStore::Lease lease;
    // Files that others made and keep (a cached site icon); never removed on this item's account.
    BlobStore::Lease held;
};
