#pragma once

#include "Store/ClipStore.h"

// The store's own connections, for tests and benchmarks that look at or hold the database itself (its
// schema, raw statements, a hook on the connection the store writes on).
struct ClipStoreInternals {
    static Database& database(ClipStore& store) { return store.db_; }
    static Database& searchDatabase(ClipStore& store) { return store.searchDatabase(); }
};
