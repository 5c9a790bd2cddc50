// PanelModel: the query, and the list loads it starts on the search queue (a newer load always wins).
#include "Panel/PanelModel.h"

#include <QCoreApplication>

#include "Store/ClipStore.h"
#include "Util/MainQueue.h"

void PanelModel::cancelPendingReload()
{
    if (reloadWork_)
        reloadWork_->store(true);
}

void PanelModel::scheduleReload()
{
    cancelPendingReload();
    const int64_t generation = ++generation_;
    SearchRequest request = std::make_shared<std::atomic<bool>>(false);
    reloadWork_ = request;
    std::weak_ptr<int> alive = alive_;
    queue_.async([this, alive, request, generation, query = query_, store = store_] {
        if (request->load())
            return;
        // A newer query or the browse list cancels the request, which stops this search where it is.
        auto sections = build(query, *store, request.get());
        if (request->load())
            return;
        MainQueue::async([this, alive, generation, sections = std::move(sections)] {
            if (alive.expired() || generation != generation_)
                return;
            reloadWork_.reset();
            apply(sections);
        });
    });
}

void PanelModel::reloadNow()
{
    cancelPendingReload();
    const int64_t generation = ++generation_;
    std::weak_ptr<int> alive = alive_;
    queue_.async([this, alive, generation, query = query_, store = store_] {
        auto sections = build(query, *store);
        MainQueue::async([this, alive, generation, sections = std::move(sections)] {
            if (!alive.expired() && generation == generation_)
                apply(sections);
        });
    });
}

void PanelModel::flushPendingWork()
{
    // A change event schedules a build whose result is posted back: a few rounds settle every chain.
    for (int round = 0; round < 3; ++round) {
        queue_.sync([] {});
        QCoreApplication::sendPostedEvents();
    }
}

void PanelModel::restoreBrowse()
{
    cancelPendingReload();
    ++generation_;
    apply(build(QString(), *store_));
}

void PanelModel::setQuery(const QString& text)
{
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
    if (!trimmed(query_).isEmpty())
        scheduleReload();
    else
        restoreBrowse();
}
