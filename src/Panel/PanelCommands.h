#pragma once

#include <cstdint>
#include <memory>

#include "Panel/PanelCommand.h"
#include "Panel/PanelKeyMap.h"
#include "Util/Lifetime.h"

class PanelModel;
class PanelWindow;
struct ClipItem;

// Turns key presses into commands and carries them out on the panel's model, its item actions and its
// window. Main thread only.
class PanelCommands {
public:
    PanelCommands(PanelModel& model, PanelWindow& window);

    // One key press; true when it was consumed as a command, false when it belongs to the search field
    // (the panel then enters typing mode). An auto-repeated delete is consumed and deletes nothing, so
    // holding Ctrl+Backspace to clear the query never goes on deleting items once the query is empty.
    bool handle(const PanelKeyMap::KeyPress& press, bool caretIsAtEnd, bool isComposing, bool isAutoRepeat = false);
    PanelKeyMap::Context context(bool caretIsAtEnd, bool isComposing) const;

    void perform(const PanelCommand& command);
    // Pastes an item into the window that was in front (also a double-clicked row).
    void pasteItem(const ClipItem& item, bool plainText);
    void toggleExpanded();
    // A new summon: the outcome of a paste still under way no longer brings the panel back.
    void forgetPendingPaste() { ++pasteGeneration_; }

private:
    void closePreview();
    void escape();

    PanelModel& model_;
    PanelWindow& window_;
    uint64_t pasteGeneration_ = 0; // a late outcome of an older paste brings nothing back
    Lifetime lifetime_; // watched by deferred steps
};
