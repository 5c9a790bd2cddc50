#pragma once

#include <QRectF>
#include <optional>

#include "Platform/Appearance.h"

class PanelModel;

// What the panel's presentation animation carries from one state to the next: the preview card's
// frame, corner radius and elevation, how opaque its window background and its header are, and the
// dimming over the list card. Paddings and texts are not carried: they take their end values at once.
struct PanelLook {
    std::optional<QRectF> card; // list-card coordinates; none without a card
    double cornerRadius = 24;
    double elevation = 0;         // 0 flat, 1 elevated
    double cardBackground = 0;    // opacity of the window background behind the card's content
    double chromeOpacity = 0;     // header, its hairline and the footer's trailing line
    double dimming = 0;           // opacity of the black over the list card

    // The look of the model's current state.
    static PanelLook of(PanelModel& model, const Appearance& appearance);
    // From `from` towards `to` by `t` (0 to 1). A card that appears or goes away takes its end state.
    static PanelLook interpolated(const PanelLook& from, const PanelLook& to, double t);

    bool operator==(const PanelLook&) const = default;
};

// The black over the dimmed list card: stronger in the dark appearance.
double dimmingOpacity(const Appearance& appearance);
