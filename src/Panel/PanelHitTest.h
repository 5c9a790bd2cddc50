#pragma once

#include <QPointF>
#include <QSizeF>

// Whether a press in the panel window belongs to the cards or dismisses the panel.
enum class HitDecision { deliver, dismiss };

// `point` in the hosting view's coordinates, `bounds` its size. Everything is delivered while the expanded
// card shows; while the canvas is enlarged for it but it is not showing (before it appears, and while it
// collapses) every press dismisses; otherwise the transparent margin and the gap between the list card and
// the side card dismiss, and the cards decide the rest.
HitDecision hitDecision(QPointF point, QSizeF bounds, bool expandedIsVisible, QSizeF canvasInset);
