// PanelController: the expanded card, and the enlarged window it needs.
#include "Panel/PanelController.h"

#include "Panel/ClipPanel.h"
#include "Panel/PanelCommands.h"
#include "Panel/PanelModel.h"
#include "Panel/PanelPlacement.h"
#include "Panel/PanelResizer.h"

#include <QScreen>

void PanelController::setExpanded(bool expand)
{
    if (!model_->previewIsVisible())
        return;
    // The model leaves the expanded presentation before the collapse animation has ended, so a
    // request to expand during a collapse gets past this check.
    const bool isExpanded = model_->presentation() == PreviewPresentation::expanded;
    if (expand == isExpanded)
        return;
    const bool animate = !reduceMotion();
    if (expand) {
        isCollapsing_ = false;
        // Still set when an expansion interrupts a collapse: the window is already enlarged, and
        // measuring it again would store the enlarged frame as the resting one.
        if (!restingFrame_)
            makeRoomForExpandedCard();
        if (animate)
            surface_->animateNext(PanelSurface::Animation::expand, {});
        model_->setExpandedPresentation(true);
        return;
    }
    isCollapsing_ = true;
    const Lifetime::Watch alive = lifetime_.watch();
    auto completion = [this, alive] {
        if (alive)
            collapseCompleted();
    };
    if (animate) {
        surface_->animateNext(PanelSurface::Animation::collapse, completion);
        model_->setExpandedPresentation(false);
    } else {
        model_->setExpandedPresentation(false);
        completion();
    }
}

void PanelController::collapseCompleted()
{
    // A newer expansion started before this collapse ended: the window stays enlarged.
    if (!isCollapsing_)
        return;
    isCollapsing_ = false;
    if (!restingFrame_)
        return;
    const QRect resting = *restingFrame_;
    // Cleared before resize() below, which does nothing while it is set. That call makes up for
    // the layout changes skipped while the window was enlarged.
    restingFrame_.reset();
    model_->setCanvasInset(QSizeF(0, 0));
    panel_->setWindowFrame(resting);
    resize(model_->previewIsVisible(), true);
}

void PanelController::makeRoomForExpandedCard()
{
    QScreen* screen = panel_->screen();
    if (!screen)
        screen = activeScreen();
    // Without a screen restingFrame_ stays empty: the card still expands, in the window as it is,
    // and collapseCompleted() has no frame to restore.
    if (!screen)
        return;
    // A running animation would otherwise go on moving the window after it has been enlarged.
    resizer().cancel();
    restingFrame_ = panel_->windowFrame();
    const PanelPlacement::RoomFrames room = PanelPlacement::roomFrames(*restingFrame_, screen->availableGeometry());
    model_->setExpandedScreen(room.expandedScreen);
    model_->setCanvasInset(room.canvasInset);
    panel_->setWindowFrame(room.window);
}

void PanelController::toggleExpanded()
{
    commands_->toggleExpanded();
}

void PanelController::willMoveSelection()
{
    if (model_->expandedIsVisible() && !reduceMotion())
        surface_->animateNext(PanelSurface::Animation::reshape, {});
}
