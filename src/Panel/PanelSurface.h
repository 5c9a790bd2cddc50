#pragma once

#include <QPainterPath>
#include <QRegion>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "Model/ClipItem.h"

// What the panel controller needs of the panel's view tree: the widget to host, the presentation
// animation it starts just before it changes the model, the cards' shapes (the window's shape without a
// compositing manager), where it paints at all (the window's shape with one) and the view's requests
// back to the controller. The panel view provides it.
class PanelSurface {
public:
    enum class Animation { expand, collapse, reshape };

    struct Callbacks {
        std::function<void(const ClipItem&)> onActivate; // a row double-clicked: paste it
        std::function<void()> onExpand;
        std::function<void()> onCollapse;
        std::function<void(const ClipItem&, const std::optional<QUrl>& application)> onOpen;
        std::function<void(const ClipItem&)> onReveal;
        std::function<void()> onShapesChanged; // the cards moved or changed shape (mid-animation too)
    };

    virtual ~PanelSurface() = default;

    virtual QWidget* widget() = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Snapshots the current look; the next model change animates from it. `completion` runs once, when
    // the animation has ended.
    virtual void animateNext(Animation animation, std::function<void()> completion) = 0;
    // The cards' outlines in the view's coordinates.
    virtual QPainterPath cardShapes() const = 0;
    // Where the view paints anything, in its coordinates: the cards with their own shadows; none (all of
    // the canvas) while a backdrop covers it.
    virtual std::optional<QRegion> paintedRegion() const = 0;
    // Copies the text the user selected in the preview card, if any; false when nothing is selected.
    virtual bool copySelectedText() { return false; }
};
