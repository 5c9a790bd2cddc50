// PanelModel: the preview card's presentation (closed, side, expanded) and what makes it visible.
#include "Panel/PanelModel.h"

#include "Panel/PreviewDiagnostics.h"

void PanelModel::setPresentation(PreviewPresentation presentation)
{
    // Compared before the new value is stored. The signal is sent on every call, but the layout
    // callback runs only on a real change.
    const bool changed = presentation != presentation_;
    presentation_ = presentation;
    Q_EMIT presentationChanged();
    if (changed && onLayoutChange)
        onLayoutChange(); // after storing: the observer sees the committed state
}

void PanelModel::openSide()
{
    // The request is used up here; left set, it would make `apply` open the side card again with
    // each new list.
    previewRequestedWhenReady_ = false;
    if (auto item = selectedItem())
        PreviewDiagnostics::mark(item->id);
    setPresentation(PreviewPresentation::side);
}

void PanelModel::setPreview(bool open)
{
    if (!open) {
        // Closing also withdraws a waiting request, or the next list would open the card after
        // all.
        previewRequestedWhenReady_ = false;
        setPresentation(PreviewPresentation::closed);
        return;
    }
    // An open card keeps its form, so an expanded one doesn't shrink to the side.
    if (presentation_ != PreviewPresentation::closed)
        return;
    if (!selectedItem()) {
        // With no items there is nothing to preview yet; `apply` opens the card once a list brings
        // some.
        previewRequestedWhenReady_ = true;
        return;
    }
    openSide();
}

bool PanelModel::previewIsVisible() const
{
    // A card can be open yet not visible, while the list is empty.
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
