#pragma once

#include <QWidget>

#include "Panel/PanelHitTest.h"

class PanelModel;

// Hosts the panel's view tree in the panel window. It always fills the window and never sizes it: only
// the panel controller does. Decides which presses the cards take (see `hitDecision`).
class PanelHostingView final : public QWidget {
    Q_OBJECT
public:
    // `root` (the panel view) becomes a child that fills this view.
    PanelHostingView(QWidget* root, const PanelModel& model, QWidget* parent = nullptr);

    QWidget* root() const { return root_; }
    // `point` in this view's coordinates.
    HitDecision hitTest(QPointF point) const;
    // No layout or size constraints of its own nor of its root, no size hint: the hosted views can never
    // resize the window.
    bool leavesWindowFreeToResize() const;

    QSize sizeHint() const override { return QSize(); }
    QSize minimumSizeHint() const override { return QSize(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* root_;
    const PanelModel& model_;
};
