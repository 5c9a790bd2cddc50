/*
 * Reduces the model's presentation to a handful of numbers and blends two such sets. of() gives
 * the resting look of the current state, and interpolated() gives the looks between two of them;
 * neither changes a look it is given.
 */
#include "Panel/Views/PanelLook.h"

#include "Panel/PanelModel.h"
#include "Panel/Views/PreviewPaneLayout.h"

namespace {

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

double dimmingOpacity(const Appearance& appearance)
{
    return appearance.isDark ? 0.14 : 0.08;
}

PanelLook PanelLook::of(PanelModel& model, const Appearance& appearance)
{
    PanelLook look;
    const bool expanded = model.expandedIsVisible();
    if (model.previewIsVisible() && model.selectedItem())
        look.card = model.previewCardRect();
    look.cornerRadius = PreviewPaneLayout::cornerRadius(expanded);
    look.elevation = expanded ? 1 : 0;
    look.cardBackground = expanded ? 1 : 0;
    look.chromeOpacity = expanded ? 1 : 0;
    look.dimming = expanded ? dimmingOpacity(appearance) : 0;
    return look;
}

// Halfway between radii of 24 and 28 the result is 26. `t` is not clamped, so a value outside 0 to
// 1 overshoots.
PanelLook PanelLook::interpolated(const PanelLook& from, const PanelLook& to, double t)
{
    PanelLook look;
    if (from.card && to.card) {
        const QRectF& a = *from.card;
        const QRectF& b = *to.card;
        look.card = QRectF(mix(a.x(), b.x(), t), mix(a.y(), b.y(), t), mix(a.width(), b.width(), t),
            mix(a.height(), b.height(), t));
    } else {
        // A card missing from `to` is gone from the first step on, while the numbers below still
        // blend.
        look.card = to.card;
    }
    look.cornerRadius = mix(from.cornerRadius, to.cornerRadius, t);
    look.elevation = mix(from.elevation, to.elevation, t);
    look.cardBackground = mix(from.cardBackground, to.cardBackground, t);
    look.chromeOpacity = mix(from.chromeOpacity, to.chromeOpacity, t);
    look.dimming = mix(from.dimming, to.dimming, t);
    return look;
}
