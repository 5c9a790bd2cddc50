// PanelModel: the heights of the list and the panel, and where the preview card goes.
#include "Panel/PanelModel.h"

#include "Panel/PanelMetrics.h"

double PanelModel::listHeight() const
{
    // Only the first row listed from a titled section carries a header, so two such sections with
    // five rows between them give 2 headers and 5 rows.
    int headers = 0;
    for (const Row& r : rows_)
        headers += r.header ? 1 : 0;
    return PanelMetrics::listHeight(headers, int(rows_.size()));
}

double PanelModel::listCardHeight() const
{
    // The height `apply` stored for a summon wins over the current rows, so the card doesn't
    // change size as later results come in.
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
        // Safe to dereference, as `expandedIsVisible` has just checked that there is a selected
        // item.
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
    // An equal inset returns early, so observers hear only of real changes.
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
    // The cache is keyed by item id alone, so a rectangle worked out for the old screen would
    // otherwise still match.
    expandedRectCache_.reset();
}
