#pragma once

#include <memory>

#include "Panel/PanelSurface.h"

class PanelModel;
class PanelView;

// The panel view as the panel controller sees it.
class PanelViewSurface final : public PanelSurface {
public:
    explicit PanelViewSurface(PanelModel& model);
    ~PanelViewSurface() override;

    static std::unique_ptr<PanelSurface> make(PanelModel& model);

    QWidget* widget() override;
    void setCallbacks(Callbacks callbacks) override;
    void animateNext(Animation animation, std::function<void()> completion) override;
    QPainterPath cardShapes() const override;

    PanelView& view() const { return *view_; }

private:
    std::shared_ptr<Callbacks> callbacks_; // read by the view's handlers, set later by the controller
    PanelView* view_;                      // owned by its parent widget once hosted
    std::unique_ptr<PanelView> unhosted_;  // until then
};
