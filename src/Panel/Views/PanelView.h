#pragma once

#include <QPainterPath>
#include <QRegion>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"
#include "Panel/Views/PanelLook.h"
#include "Panel/PanelSurface.h"
#include "Panel/PresentationSpring.h"
#include "Platform/Appearance.h"

class CardShadow;
class DimmingOverlay;
class ListCard;
class PanelModel;
class MonotonicClock;
class PreviewPane;
class QLineEdit;
class QTimer;

// Everything the panel window shows, drawn from the panel model: the list card, the dimming over it
// while the expanded card is up, and the preview card placed at the model's frame for it, on a canvas
// that fills the window (with 32 of margin around the cards) and never sizes it. It reports what the
// user does with the mouse through its callbacks; keys never pass through it. Its widgets take no
// keyboard focus except the search field.
//
// The panel controller calls `animateNext` just before it changes the presentation: the view then moves
// from how it looks at that moment to the new state under the given spring, and runs the completion once
// at the end (at once, after the change, without a spring or under reduce motion).
class PanelView : public QWidget, public PanelSurface {
    Q_OBJECT
public:
    using ItemHandler = std::function<void(const ClipItem&)>;
    using OpenHandler = std::function<void(const ClipItem&, const std::optional<QUrl>& application)>;
    using Clock = std::function<double()>; // monotonic seconds

    static constexpr double margin = 32;
    static constexpr double backdropOpacity = 0.012;

    PanelView(PanelModel& model, ItemHandler onActivate, std::function<void()> onExpand = {},
        std::function<void()> onCollapse = {}, OpenHandler onOpen = {}, ItemHandler onReveal = {},
        QWidget* parent = nullptr);
    ~PanelView() override;

    // The panel controller's view over `model`.
    static std::unique_ptr<PanelSurface> make(PanelModel& model);

    // The look to draw with; until one is given the view follows the desktop's (AppearanceMonitor).
    void setAppearance(const Appearance& appearance);
    const Appearance& appearance() const { return appearance_; }

    void animateNext(std::optional<PresentationSpring> spring, std::function<void()> completion = {});
    bool isAnimating() const { return animation_.has_value(); }

    // The outlines of the cards as drawn now (mid-animation included), in the view's coordinates: the
    // window's mask when no compositor runs. The callbacks' `onShapesChanged` follows every change.
    std::vector<QPainterPath> cardOutlines() const;
    QRegion cardMask() const;

    // What the panel controller sees of the view.
    QWidget* widget() override { return this; }
    void setCallbacks(Callbacks callbacks) override;
    // Expand under the expand spring, collapse and reshape under theirs.
    void animateNext(Animation animation, std::function<void()> completion) override;
    // All cards' outlines in one path.
    QPainterPath cardShapes() const override;
    // The cards grown by the reach of their shadows; all of the canvas while the expanded card's backdrop
    // is up (it takes the clicks around that card).
    std::optional<QRegion> paintedRegion() const override;
    bool copySelectedText() override;

    QLineEdit* searchField() const;
    ListCard& listCard() const { return *listCard_; }
    DimmingOverlay& dimming() const { return *dimming_; }
    PreviewPane* previewPane() const { return pane_; }
    QRectF listCardRect() const;
    // The preview card's frame as drawn now, in the view's coordinates.
    std::optional<QRectF> previewCardFrame() const;
    PanelLook look() const;

    // Tests drive time themselves: the animation's clock and the preview card's scheduler.
    void setAnimationClock(Clock clock);
    void stepAnimation();
    void setPreviewClock(std::shared_ptr<MonotonicClock> clock);
    // The wall clock the preview card's ages are read from (seconds since 1970).
    void setPreviewTime(std::function<double()> now);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RunningAnimation {
        PanelLook from;
        PresentationSpring spring;
        double start = 0;
        std::function<void()> completion;
    };

    void refresh();
    void updatePane();
    void applyLook();
    void finishAnimation();
    QPointF listOrigin() const;
    void watchForDoubleClicks(QWidget* widget);

    PanelModel& model_;
    ItemHandler onActivate_;
    std::function<void()> onExpand_;
    std::function<void()> onCollapse_;
    OpenHandler onOpen_;
    ItemHandler onReveal_;
    std::function<void()> onShapesChanged_;
    Appearance appearance_;
    bool followsDesktop_ = true;

    ListCard* listCard_;
    DimmingOverlay* dimming_;
    CardShadow* paneShadow_;
    PreviewPane* pane_ = nullptr;
    std::shared_ptr<MonotonicClock> previewClock_;
    std::function<double()> previewNow_;

    std::optional<RunningAnimation> animation_;
    Clock clock_;
    QTimer* frames_;
    bool doubleClickHandled_ = false;
};
