#include "Panel/PanelModel.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

#include "Panel/PreviewDiagnostics.h"
#include "Panel/FaviconIndex.h"
#include "Panel/PanelMetrics.h"
#include "Panel/ThumbnailCache.h"
#include "Panel/TimeGroup.h"
#include "Store/ClipStore.h"
#include "Util/MainQueue.h"

namespace {

constexpr qint64 searchLimit = 200;
constexpr qint64 pinnedLimit = 20;
constexpr qint64 recentLimit = 150;
constexpr int prefetchCount = 32;

QString collapseKey(const ClipItem& item)
{
    // Prefixed so that a text never equals a hash or a path by accident.
    if (item.contentHash)
        return QStringLiteral("h:") + *item.contentHash;
    if (item.blobPath)
        return QStringLiteral("b:") + *item.blobPath;
    if (item.text)
        return QStringLiteral("t:") + *item.text;
    return QStringLiteral("i:") + item.id;
}

} // namespace

PanelModel::PanelModel(std::shared_ptr<ClipStore> store, std::shared_ptr<PanelActions> actions,
    ThumbnailCache* thumbnails, QObject* parent)
    : QObject(parent), store_(std::move(store)), actions_(std::move(actions)),
      thumbnails_(thumbnails ? thumbnails : &ThumbnailCache::shared())
{
    std::weak_ptr<int> alive = alive_;
    // Change events arrive on the main thread; whatever the change, the current list is rebuilt.
    observerToken_ = store_->observe([this, alive](const ClipStore::Change&) {
        if (!alive.expired())
            scheduleReload();
    });
    reloadNow();
}

PanelModel::~PanelModel()
{
    if (observerToken_)
        store_->removeObserver(*observerToken_);
    cancelPendingReload();
    alive_.reset();
}

// MARK: Lists

std::vector<ClipItem> PanelModel::collapse(const std::vector<ClipItem>& list,
    std::map<QString, std::vector<ClipItem>>* folded)
{
    std::vector<ClipItem> kept;
    kept.reserve(list.size());
    QHash<QString, QString> keptIDByKey;
    for (const ClipItem& item : list) {
        const QString key = collapseKey(item);
        const auto it = keptIDByKey.constFind(key);
        if (it != keptIDByKey.constEnd()) {
            if (folded)
                (*folded)[*it].push_back(item);
            continue;
        }
        keptIDByKey.insert(key, item.id);
        kept.push_back(item);
    }
    return kept;
}

std::vector<PanelModel::Section> PanelModel::groupedByTime(const std::vector<ClipItem>& items,
    const std::function<double()>& now)
{
    std::vector<Section> sections;
    std::optional<TimeGroup> last;
    for (const ClipItem& item : items) {
        const TimeGroup group(item.createdAt, now());
        if (sections.empty() || !last || !(*last == group)) {
            const QString title = group.title();
            sections.push_back(Section{title, title, {}, {}});
            last = group;
        }
        sections.back().items.push_back(item);
    }
    return sections;
}

std::vector<PanelModel::Section> PanelModel::build(const QString& query, ClipStore& store,
    const std::atomic<bool>* cancelled)
{
    const QString text = trimmed(query);
    if (!text.isEmpty()) {
        ClipStore::Filter filter;
        filter.limit = searchLimit;
        Section results{QStringLiteral("results"), std::nullopt, {}, {}};
        results.items = collapse(store.search(text, filter, cancelled), &results.collapsed);
        if (results.items.empty())
            return {};
        return {results};
    }

    ClipStore::Filter pinnedFilter;
    pinnedFilter.savedOnly = true;
    pinnedFilter.limit = pinnedLimit;
    Section pinned{QStringLiteral("pinned"), QStringLiteral("Pinned"), {}, {}};
    pinned.items = collapse(store.items(pinnedFilter), &pinned.collapsed);

    ClipStore::Filter recentFilter;
    recentFilter.limit = recentLimit;
    std::map<QString, std::vector<ClipItem>> recentFolds;
    // Collapsed before the pinned items go: an older unpinned copy of pinned content goes with them.
    std::vector<ClipItem> recent;
    for (ClipItem& item : collapse(store.items(recentFilter), &recentFolds)) {
        if (item.isSaved) {
            // The pinned row stands for the copies folded into it here too.
            auto& into = pinned.collapsed[item.id];
            for (ClipItem& copy : recentFolds[item.id])
                into.push_back(std::move(copy));
            continue;
        }
        recent.push_back(std::move(item));
    }

    std::vector<Section> sections;
    if (!pinned.items.empty())
        sections.push_back(std::move(pinned));
    for (Section& s : groupedByTime(recent, [&store] { return store.now(); })) {
        for (const ClipItem& item : s.items)
            if (auto it = recentFolds.find(item.id); it != recentFolds.end())
                s.collapsed[item.id] = it->second;
        sections.push_back(std::move(s));
    }
    return sections;
}

void PanelModel::apply(const std::vector<Section>& sections)
{
    std::vector<ClipItem> all;
    for (const Section& s : sections)
        all.insert(all.end(), s.items.begin(), s.items.end());
    FaviconIndex::learn(all);

    std::vector<Row> rows;
    QSet<QString> seen;
    for (const Section& s : sections) {
        std::optional<QString> header = s.title;
        for (const ClipItem& item : s.items) {
            if (seen.contains(item.id))
                continue; // the header moves to the section's first kept row
            seen.insert(item.id);
            Row r{item.id, item, std::nullopt, header, {}};
            if (rows.size() < 9)
                r.shortcut = int(rows.size()) + 1;
            if (auto it = s.collapsed.find(item.id); it != s.collapsed.end())
                r.collapsed = it->second;
            header.reset();
            rows.push_back(std::move(r));
        }
    }
    // A folded copy that is listed as a row of its own (a pinned twin) is deleted only with its own row.
    for (Row& r : rows)
        std::erase_if(r.collapsed, [&](const ClipItem& c) { return seen.contains(c.id); });

    rows_ = std::move(rows);
    Q_EMIT rowsChanged();
    std::vector<ClipItem> items;
    items.reserve(rows_.size());
    for (const Row& r : rows_)
        items.push_back(r.item);
    items_ = std::move(items);
    Q_EMIT itemsChanged();

    QStringList thumbnails;
    for (const ClipItem& item : items_) {
        if (thumbnails.size() == prefetchCount)
            break;
        if (item.thumbnailPath)
            thumbnails.push_back(*item.thumbnailPath);
    }
    if (!thumbnails.isEmpty())
        thumbnails_->prefetch(thumbnails);

    const bool stillListed = selectedID_ && row(*selectedID_);
    if (!stillListed)
        setSelectedID(items_.empty() ? std::nullopt : std::optional<QString>(items_.front().id));

    if (previewRequestedWhenReady_ && selectedItem())
        openSide();

    if (onLayoutChange)
        onLayoutChange();
}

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

const PanelModel::Row* PanelModel::row(const QString& id) const
{
    for (const Row& r : rows_)
        if (r.id == id)
            return &r;
    return nullptr;
}

// MARK: Selection

void PanelModel::setSelectedID(const std::optional<QString>& id)
{
    const bool changed = id != selectedID_;
    selectedID_ = id;
    // Marked before observers hear of it: the preview card they update at once is what is timed.
    if (changed && id)
        PreviewDiagnostics::mark(*id);
    Q_EMIT selectedIDChanged();
}

std::optional<ClipItem> PanelModel::selectedItem() const
{
    if (items_.empty())
        return std::nullopt;
    if (selectedID_)
        if (const Row* r = row(*selectedID_))
            return r->item;
    return items_.front();
}

int PanelModel::selectedIndex() const
{
    if (!selectedID_)
        return 0;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == *selectedID_)
            return int(i);
    return 0;
}

void PanelModel::select(const ClipItem& item)
{
    setSelectedID(item.id);
    if (isTyping_)
        setTyping(false);
}

void PanelModel::move(int by)
{
    if (items_.empty())
        return;
    const int last = int(items_.size()) - 1;
    const int target = std::clamp(selectedIndex() + by, 0, last);
    setSelectedID(items_[size_t(target)].id);
}

void PanelModel::moveToEdge(Edge edge)
{
    if (items_.empty())
        return;
    setSelectedID(edge == Edge::top ? items_.front().id : items_.back().id);
}

void PanelModel::setTyping(bool typing)
{
    isTyping_ = typing;
    Q_EMIT isTypingChanged();
}

// MARK: Notice

void PanelModel::setNotice(const std::optional<QString>& text)
{
    notice_ = text;
    Q_EMIT noticeChanged();
}

QString PanelModel::needsAccessibilityNotice()
{
    return QString::fromUtf8("Copied — automatic paste isn't available here; press Ctrl+V");
}

QString PanelModel::copiedOnlyNotice()
{
    return QString::fromUtf8("Copied — press Ctrl+V where you want it");
}

// MARK: Preview

void PanelModel::setPresentation(PreviewPresentation presentation)
{
    const bool changed = presentation != presentation_;
    presentation_ = presentation;
    Q_EMIT presentationChanged();
    if (changed && onLayoutChange)
        onLayoutChange(); // after storing: the observer sees the committed state
}

void PanelModel::openSide()
{
    previewRequestedWhenReady_ = false;
    if (auto item = selectedItem())
        PreviewDiagnostics::mark(item->id);
    setPresentation(PreviewPresentation::side);
}

void PanelModel::setPreview(bool open)
{
    if (!open) {
        previewRequestedWhenReady_ = false;
        setPresentation(PreviewPresentation::closed);
        return;
    }
    if (presentation_ != PreviewPresentation::closed)
        return;
    if (!selectedItem()) {
        previewRequestedWhenReady_ = true;
        return;
    }
    openSide();
}

bool PanelModel::previewIsVisible() const
{
    return presentation_ != PreviewPresentation::closed && selectedItem().has_value();
}

bool PanelModel::expandedIsVisible() const
{
    return presentation_ == PreviewPresentation::expanded && selectedItem().has_value();
}

void PanelModel::setExpandedPresentation(bool expanded)
{
    if (presentation_ == PreviewPresentation::closed)
        return;
    expandedRectCache_.reset();
    setPresentation(expanded ? PreviewPresentation::expanded : PreviewPresentation::side);
}

// MARK: Geometry

double PanelModel::listHeight() const
{
    int headers = 0;
    for (const Row& r : rows_)
        headers += r.header ? 1 : 0;
    return PanelMetrics::listHeight(headers, int(rows_.size()));
}

double PanelModel::listCardHeight() const
{
    if (presentedListCardHeight_)
        return *presentedListCardHeight_;
    return PanelMetrics::listCardHeight(listHeight(), !items_.empty());
}

double PanelModel::listAreaHeight() const
{
    return PanelMetrics::listAreaHeight(listCardHeight(), !items_.empty());
}

double PanelModel::panelHeight(bool previewOpen) const
{
    return PanelMetrics::panelHeight(listCardHeight(), previewOpen);
}

QRectF PanelModel::previewCardRect()
{
    if (expandedIsVisible()) {
        const ClipItem item = *selectedItem();
        if (expandedRectCache_ && expandedRectCache_->first == item.id)
            return expandedRectCache_->second;
        const QRectF rect = PanelMetrics::expandedPreviewRect(
            item, QSizeF(PanelMetrics::listCardWidth, listCardHeight()), expandedScreen_);
        expandedRectCache_ = std::make_pair(item.id, rect);
        return rect;
    }
    return PanelMetrics::sideCardRect;
}

void PanelModel::setCanvasInset(QSizeF inset)
{
    if (inset == canvasInset_)
        return;
    canvasInset_ = inset;
    Q_EMIT canvasInsetChanged();
}

void PanelModel::setExpandedScreen(const QRectF& screen)
{
    if (screen == expandedScreen_)
        return;
    expandedScreen_ = screen;
    expandedRectCache_.reset();
}

// MARK: Item commands

void PanelModel::paste(const ClipItem& item, std::optional<PanelActions::WindowId> target, bool plainText,
    std::function<void(bool pasted)> done, std::function<bool()> isCurrent)
{
    std::weak_ptr<int> alive = alive_;
    actions_->paste(item, target, plainText,
        [this, alive, done = std::move(done), isCurrent = std::move(isCurrent)](PanelActions::PasteOutcome outcome) {
        if (isCurrent && !isCurrent())
            return;
        if (outcome == PanelActions::PasteOutcome::pasted) {
            if (done)
                done(true);
            return;
        }
        if (!alive.expired())
            setNotice(outcome == PanelActions::PasteOutcome::needsAccessibility ? needsAccessibilityNotice()
                                                                                : copiedOnlyNotice());
        if (done)
            done(false);
    });
}

void PanelModel::deleteItem(const ClipItem& item)
{
    const int index = selectedIndex();
    // The row stands for every copy folded into it: delete them all, or they come back at the next load.
    std::vector<ClipItem> doomed{item};
    if (const Row* r = row(item.id))
        doomed.insert(doomed.end(), r->collapsed.begin(), r->collapsed.end());
    actions_->deleteItems(doomed);

    // The list itself is rebuilt by the library's deletion event; only the selection moves here.
    std::vector<const ClipItem*> remaining;
    for (const ClipItem& i : items_)
        if (i.id != item.id)
            remaining.push_back(&i);
    if (remaining.empty())
        setSelectedID(std::nullopt);
    else
        setSelectedID(remaining[std::min(size_t(index), remaining.size() - 1)]->id);
}

void PanelModel::reveal(const ClipItem& item)
{
    if (auto url = actions_->fileURL(item))
        actions_->reveal(item, *url);
}

std::optional<OpenOptions> PanelModel::openOptions(const ClipItem& item)
{
    if (openOptionsCache_ && openOptionsCache_->first == item.id)
        return openOptionsCache_->second;
    std::optional<OpenOptions> result;
    if (auto primary = actions_->defaultApplication(item)) {
        result = OpenOptions{*primary, actions_->alternativeApplications(item), item.kind == ItemKind::app,
            item.kind == ItemKind::file && actions_->fileURL(item).has_value()};
    }
    openOptionsCache_ = std::make_pair(item.id, result);
    return result;
}
