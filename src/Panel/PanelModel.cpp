// PanelModel: construction, the library's change events, and the reset at every summon.
#include "Panel/PanelModel.h"

#include <QTimer>

#include "Panel/PanelMetrics.h"
#include "Panel/ThumbnailCache.h"
#include "Store/ClipStore.h"

PanelModel::PanelModel(std::shared_ptr<ClipStore> store, std::shared_ptr<PanelActions> actions,
    ThumbnailCache* thumbnails, QObject* parent)
    : QObject(parent), store_(std::move(store)), actions_(std::move(actions)),
      thumbnails_(thumbnails ? thumbnails : &ThumbnailCache::shared())
{
    // Twice a second: the count it shows moves by a batch at a time.
    repairTimer_ = new QTimer(this);
    repairTimer_->setInterval(500);
    connect(repairTimer_, &QTimer::timeout, this, [this] { followRepair(); });
    // Change events arrive on the main thread; whatever the change, the current list is rebuilt. Under a
    // search the browse page is read again first, so that clearing the query, even before the search
    // ends, finds it read.
    observerToken_ = store_->observe([this, alive = lifetime_.watch()](const ClipStore::Change&) {
        if (!alive)
            return;
        if (!trimmed(query_).isEmpty())
            refreshBrowsePage();
        scheduleRefresh();
        followRepair();
    });
    reloadNow();
    followRepair();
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
    summonUntilFresh_.reset();
    if (!query_.isEmpty())
        setQuery(QString());
    else
        restoreBrowse();
    presentedListCardHeight_ = PanelMetrics::listCardHeight(listHeight(), !items_.empty());
    setSelectedID(items_.empty() ? std::nullopt : std::optional<QString>(items_.front().id));
    // The page shown may be older than the library, or not read yet: the fresh page sizes the card once
    // more and, while the selection has not moved, gets its first row selected, so that Return pastes the
    // newest copy.
    if (reloadWork_)
        summonUntilFresh_ = SummonUntilFresh{selectedID_};
}

void PanelModel::setPanelShown(bool shown)
{
    panelShown_ = shown;
    if (!shown) {
        repairTimer_->stop();
        return;
    }
    followRepair();
    repairTimer_->start();
}

void PanelModel::followRepair()
{
    const std::optional<qint64> now = store_->isRecovering() ? std::optional<qint64>(store_->recoveredSoFar()) : std::nullopt;
    if (now == repairing_)
        return;
    repairing_ = now;
    Q_EMIT noticeChanged();
}

std::optional<QString> PanelModel::repairNotice() const
{
    if (!repairing_)
        return std::nullopt;
    return repairLine(*repairing_);
}

QString PanelModel::repairLine(qint64 items)
{
    return items > 0 ? repairingTitle() + QLatin1Char(' ') + repairedSoFar(items) : repairingTitle();
}

void PanelModel::setCapturePaused(bool paused)
{
    if (paused == capturePaused_)
        return;
    capturePaused_ = paused;
    Q_EMIT noticeChanged();
}

QString PanelModel::capturePausedNotice()
{
    return tr("Capture is paused: what you copy now is not kept.");
}

QString PanelModel::repairingTitle()
{
    return tr("Repairing your library…");
}

QString PanelModel::repairedSoFar(qint64 items)
{
    if (items <= 0)
        return tr("What you copy meanwhile is kept.");
    return tr("%Ln item(s) kept so far", nullptr, int(items));
}
