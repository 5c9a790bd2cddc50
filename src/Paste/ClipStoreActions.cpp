/*
 * Passes the panel's writes on to the store through ClipStore::later() and answers path lookups
 * directly. Each write goes through dropping(), which logs a standard exception instead of letting
 * it leave the callback.
 */
#include "Paste/ClipStoreActions.h"

#include "Store/ClipStore.h"
#include "Util/Log.h"

#include <exception>

namespace {

// On the library's connection, later; the store is there until it has run (see the destructor).
template <typename F>
void dropping(ClipStore& store, const char* what, F write)
{
    // Only the pointer `what` is captured, so it has to be a string literal or other text that
    // lives until the write has run.
    store.later([what, write = std::move(write)] {
        try {
            write();
        } catch (const std::exception& e) {
            Log::error(Log::store(), "could not %s: %s", what, e.what());
        }
    });
}

} // namespace

ClipStoreActions::ClipStoreActions(std::shared_ptr<ClipStore> store, ThumbnailEviction evictThumbnail)
    : store_(std::move(store)), evictThumbnail_(std::move(evictThumbnail))
{
}

ClipStoreActions::~ClipStoreActions()
{
    // The queued writes hold a bare ClipStore pointer that does not keep the store alive, so
    // store_ may be released only after they have run.
    if (store_)
        store_->awaitLater();
}

void ClipStoreActions::touch(const QString& id)
{
    ClipStore* store = store_.get();
    dropping(*store, "mark an item used", [store, id] { store->touch(id); });
}

void ClipStoreActions::setSaved(bool saved, const QStringList& ids)
{
    ClipStore* store = store_.get();
    dropping(*store, saved ? "pin items" : "unpin items", [store, saved, ids] { store->setSaved(saved, ids); });
}

void ClipStoreActions::deleteItems(const QStringList& ids)
{
    ClipStore* store = store_.get();
    dropping(*store, "delete items", [store, ids] { store->deleteItems(ids); });
}

std::optional<QString> ClipStoreActions::resolve(const QString& relativePath) const
{
    return store_->paths().resolve(relativePath);
}

void ClipStoreActions::evictThumbnail(const QString& relativePath)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (evictThumbnail_)
        evictThumbnail_(relativePath);
}
