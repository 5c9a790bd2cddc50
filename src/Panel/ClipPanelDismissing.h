#pragma once

// How the panel window asks its owner to close the panel and give the keyboard back to the window that
// was in front (a press outside the cards, an Escape nothing else took).
class ClipPanelDismissing {
public:
    virtual ~ClipPanelDismissing() = default;
    virtual void dismissPanel() = 0;
};
