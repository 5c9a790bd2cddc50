#include "Paste/ClipStoreActions.h"

#include "Store/ClipStore.h"
#include "Util/Log.h"

#include <exception>

namespace {

template <typename F>
void dropping(const char* what, F&& write)
{
    try {
        write();
    } catch (const std::exception& e) {
        Log::error(Log::store(), "could not %s: %s", what, e.what());
    }
}

} // namespace

ClipStoreActions::ClipStoreActions(std::shared_ptr<ClipStore> store, ThumbnailEviction evictThumbnail)
    : store_(std::move(store)), evictThumbnail_(std::move(evictThumbnail))
{
}

void ClipStoreActions::touch(const QString& id)
{
    dropping("mark an item used", [&] { store_->touch(id); });
}

void ClipStoreActions::setSaved(bool saved, const QStringList& ids)
{
    dropping(saved ? "pin items" : "unpin items", [&] { store_->setSaved(saved, ids); });
}

void ClipStoreActions::deleteItems(const QStringList& ids)
{
    dropping("delete items", [&] { store_->deleteItems(ids); });
}

std::optional<QString> ClipStoreActions::resolve(const QString& relativePath) const
{
    return store_->paths().resolve(relativePath);
}

void ClipStoreActions::evictThumbnail(const QString& relativePath)
{
    if (evictThumbnail_)
        evictThumbnail_(relativePath);
}
