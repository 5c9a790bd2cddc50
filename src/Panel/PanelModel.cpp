// PanelModel: construction, the library's change events, and the reset at every summon.
#include "Panel/PanelModel.h"

#include "Panel/PanelMetrics.h"
#include "Panel/ThumbnailCache.h"
#include "Store/ClipStore.h"

PanelModel::PanelModel(std::shared_ptr<ClipStore> store, std::shared_ptr<PanelActions> actions,
    ThumbnailCache* thumbnails, QObject* parent)
    : QObject(parent), store_(std::move(store)), actions_(std::move(actions)),
      thumbnails_(thumbnails ? thumbnails : &ThumbnailCache::shared())
{
    // Change events arrive on the main thread; whatever the change, the current list is rebuilt. Under a
    // search the browse page is read again first, so that clearing the query, even before the search
    // ends, finds it read.
    observerToken_ = store_->observe([this, alive = lifetime_.watch()](const ClipStore::Change&) {
        if (!alive)
            return;
        if (!trimmed(query_).isEmpty())
            refreshBrowsePage();
        scheduleRefresh();
    });
    reloadNow();
}

PanelModel::~PanelModel()
{
    if (observerToken_)
        store_->removeObserver(*observerToken_);
    cancelPendingReload();
    lifetime_.end();
}

void PanelModel::prepare()
{
    setNotice(std::nullopt);
    cancelPendingReload();
    if (!query_.isEmpty())
        setQuery(QString());
    else
        restoreBrowse();
    presentedListCardHeight_ = PanelMetrics::listCardHeight(listHeight(), !items_.empty());
    setSelectedID(items_.empty() ? std::nullopt : std::optional<QString>(items_.front().id));
}
