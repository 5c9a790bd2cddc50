// PanelModel: the list of the search field's query or of the browse sections, built from the library, and
// its rows with headers, shortcuts and folded copies.
#include "Panel/PanelModel.h"

#include <QGuiApplication>
#include <QSet>
#include <QStringList>
#include <utility>

#include "Panel/FaviconIndex.h"
#include "Panel/PanelMetrics.h"
#include "Panel/ThumbnailCache.h"
#include "Panel/TimeGroup.h"
#include "Store/ClipStore.h"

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
    const std::atomic<bool>* cancelled, bool* searchFailed)
{
    const QString text = trimmed(query);
    if (!text.isEmpty()) {
        ClipStore::Filter filter;
        filter.limit = searchLimit;
        Section results{QStringLiteral("results"), std::nullopt, {}, {}};
        results.items = collapse(store.search(text, filter, cancelled, searchFailed), &results.collapsed);
        if (results.items.empty())
            return {};
        return {results};
    }
    return browseSections(readBrowsePage(store).second, store);
}

PanelModel::StampedPage PanelModel::readBrowsePage(ClipStore& store)
{
    // Taken first: a write during the reads leaves the page with an older count than the library's.
    const uint64_t writes = store.writeCount();
    ClipStore::Filter pinnedFilter;
    pinnedFilter.savedOnly = true;
    pinnedFilter.limit = pinnedLimit;
    BrowsePage page{Section{QStringLiteral("pinned"), tr("Pinned"), {}, {}}, {}, {}};
    page.pinned.items = collapse(store.items(pinnedFilter), &page.pinned.collapsed);

    ClipStore::Filter recentFilter;
    recentFilter.limit = recentLimit;
    // Collapsed before the pinned items go: an older unpinned copy of pinned content goes with them.
    for (ClipItem& item : collapse(store.items(recentFilter), &page.recentFolds)) {
        if (item.isSaved) {
            // The pinned row stands for the copies folded into it here too.
            auto& into = page.pinned.collapsed[item.id];
            for (ClipItem& copy : page.recentFolds[item.id])
                into.push_back(std::move(copy));
            page.recentFolds.erase(item.id);
            continue;
        }
        page.recent.push_back(std::move(item));
    }
    return {writes, std::move(page)};
}

std::vector<PanelModel::Section> PanelModel::browseSections(const BrowsePage& page, ClipStore& store)
{
    std::vector<Section> sections;
    if (!page.pinned.items.empty())
        sections.push_back(page.pinned);
    for (Section& s : groupedByTime(page.recent, [&store] { return store.now(); })) {
        for (const ClipItem& item : s.items)
            if (auto it = page.recentFolds.find(item.id); it != page.recentFolds.end())
                s.collapsed[item.id] = it->second;
        sections.push_back(std::move(s));
    }
    return sections;
}

void PanelModel::apply(const std::vector<Section>& sections)
{
    followRepair(); // a search that met damage has just handed it to the repair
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

    if (panelShown_)
        prefetchThumbnails();

    const std::optional<SummonUntilFresh> summon = std::exchange(summonUntilFresh_, std::nullopt);
    if (summon)
        presentedListCardHeight_ = PanelMetrics::listCardHeight(listHeight(), !items_.empty());
    const bool stillListed = selectedID_ && row(*selectedID_);
    const bool toFront = summon && selectedID_ == summon->selection;
    if (!stillListed || toFront)
        setSelectedID(items_.empty() ? std::nullopt : std::optional<QString>(items_.front().id));

    if (previewRequestedWhenReady_ && selectedItem())
        openSide();

    if (onLayoutChange)
        onLayoutChange();
}

ThumbnailCache::Frame PanelModel::rowThumbnailFrame()
{
    // The rows are drawn on the panel's screen; before it is known, on the main one.
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return ThumbnailCache::Frame::drawn(PanelMetrics::rowThumbnailSize, gui ? gui->devicePixelRatio() : 1.0, true);
}

void PanelModel::prefetchThumbnails()
{
    QStringList thumbnails;
    for (const ClipItem& item : items_) {
        if (thumbnails.size() == prefetchCount)
            break;
        if (item.thumbnailPath)
            thumbnails.push_back(*item.thumbnailPath);
    }
    if (!thumbnails.isEmpty())
        thumbnails_->prefetch(thumbnails, rowThumbnailFrame());
}

const PanelModel::Row* PanelModel::row(const QString& id) const
{
    for (const Row& r : rows_)
        if (r.id == id)
            return &r;
    return nullptr;
}
