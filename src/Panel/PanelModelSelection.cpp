// PanelModel: the selected row, keyboard moves through the list, and typing mode.
#include "Panel/PanelModel.h"

#include <algorithm>

#include "Panel/PreviewDiagnostics.h"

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
