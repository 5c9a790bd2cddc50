// PanelModel: the query, and the list loads it starts on the search queue (a newer load always wins).
#include "Panel/PanelModel.h"

#include <QCoreApplication>
#include <utility>

#include "Store/ClipStore.h"
#include "Util/MainQueue.h"

void PanelModel::cancelPendingReload()
{
    refreshAfterLoad_ = false;
    if (reloadWork_)
        reloadWork_->store(true);
}

PanelModel::Load PanelModel::load(const QString& query, ClipStore& store, const std::atomic<bool>* cancelled)
{
    if (!trimmed(query).isEmpty()) {
        Load loaded;
        loaded.sections = build(query, store, cancelled, &loaded.searchFailed);
        return loaded;
    }
    StampedPage page = readBrowsePage(store);
    std::vector<Section> sections = browseSections(page.second, store);
    return {std::move(sections), std::move(page)};
}

void PanelModel::keep(std::optional<StampedPage> page)
{
    if (page)
        browsePage_.offer(page->first, std::move(page->second));
}

void PanelModel::scheduleReload()
{
    cancelPendingReload();
    reloadWork_ = std::make_shared<std::atomic<bool>>(false);
    startLoad(reloadWork_);
}

void PanelModel::scheduleRefresh()
{
    // Changes that come one after another (a prune deleting a few items at a time) would otherwise each
    // stop the load the one before started, and no list would come back until they end.
    if (reloadWork_ && !reloadWork_->load()) {
        refreshAfterLoad_ = true;
        return;
    }
    scheduleReload();
}

void PanelModel::reloadNow()
{
    cancelPendingReload();
    startLoad(nullptr);
}

void PanelModel::startLoad(const SearchRequest& request)
{
    const int64_t generation = ++generation_;
    queue_.async([this, alive = lifetime_.watch(), request, generation, query = query_, store = store_] {
        if (request && request->load())
            return;
        // A newer query or the browse list cancels the request, which stops this search where it is.
        Load loaded = load(query, *store, request.get());
        if (request && request->load())
            return;
        MainQueue::async(alive, [this, request, generation, loaded = std::move(loaded)]() mutable {
            keep(std::move(loaded.page));
            if (generation != generation_)
                return;
            if (request)
                reloadWork_.reset();
            const bool again = std::exchange(refreshAfterLoad_, false);
            searchFailed_ = loaded.searchFailed;
            apply(loaded.sections);
            if (again)
                scheduleReload();
        });
    });
}

void PanelModel::refreshBrowsePage()
{
    if (browseRefreshQueued_.exchange(true))
        return; // the one waiting to start reads after this change too
    browseQueue_.async([this, alive = lifetime_.watch(), store = store_] {
        browseRefreshQueued_ = false;
        MainQueue::async(alive, [this, page = readBrowsePage(*store)]() mutable { keep(std::move(page)); });
    });
}

void PanelModel::flushPendingWork()
{
    // A change event schedules a build whose result is posted back: a few rounds settle every chain.
    for (int round = 0; round < 3; ++round) {
        queue_.sync([] {});
        browseQueue_.sync([] {});
        QCoreApplication::sendPostedEvents();
    }
}

void PanelModel::restoreBrowse()
{
    cancelPendingReload();
    ++generation_;
    // The page read last is shown at once, even when the library was written since: reading it here
    // would wait behind whatever the library's queue is doing (a prune, a clearing, a repair), and the
    // summon would be late. A page older than the library is read again on the search queue; the
    // write-count stamp lets the newer page win.
    searchFailed_ = false;
    const BrowsePage* kept = browsePage_.latest();
    if (kept)
        apply(browseSections(*kept, *store_));
    if (!kept || !browsePage_.at(store_->writeCount()))
        scheduleReload();
}

void PanelModel::setQuery(const QString& text)
{
    Q_ASSERT(MainQueue::isCurrent());
    const bool changed = text != query_;
    query_ = text;
    Q_EMIT queryChanged();
    if (changed)
        onQueryChanged();
}

void PanelModel::onQueryChanged()
{
    if (presentation_ == PreviewPresentation::expanded)
        setPresentation(PreviewPresentation::side);
    if (!trimmed(query_).isEmpty()) {
        summonUntilFresh_.reset(); // the list is the query's now, and the card stays as it was presented
        scheduleReload();
    } else {
        restoreBrowse();
    }
}
