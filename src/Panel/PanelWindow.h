#pragma once

#include <optional>

#include "Panel/PanelActions.h"

// The window side of the panel's commands, carried out by the panel controller.
class PanelWindow {
public:
    virtual ~PanelWindow() = default;

    // Hides the panel without handing focus anywhere.
    virtual void hide() = 0;
    // Hides the panel and returns to the window that was in front at the summon.
    virtual void dismissPanel() = 0;
    // Switches between the side card and the expanded card, with the window work around it.
    virtual void setExpanded(bool expanded) = 0;
    // Brings the panel back with its key handling after a paste that did not go through.
    virtual void showAgain() = 0;
    // The window that was in front at the summon: where pastes go.
    virtual std::optional<PanelActions::WindowId> pasteTarget() const = 0;
    // Just before a move of the selection (the expanded card then animates to the new item).
    virtual void willMoveSelection() {}
    // Copies the text the user selected in the preview card; false when none is (Copy then copies the item).
    virtual bool copySelectedText() { return false; }
};
