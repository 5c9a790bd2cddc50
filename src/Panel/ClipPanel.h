#pragma once

#include <QPainterPath>
#include <QWidget>
#include <QRegion>
#include <functional>
#include <optional>
#include <vector>

#include "Panel/ResizableWindow.h"

class ClipPanelDismissing;
class PanelHostingView;

// The floating panel's window: frameless, kept above other windows, on every desktop, left out of task
// bars and pagers, with a transparent margin around the cards. Its shape follows what it paints, so that
// no part of the margin reads as window: with a compositing manager, the cards and their own shadows
// (the manager is told to draw no shadow of its own, and asked to blur behind the cards where it can);
// without one, where the margin would paint black, the cards alone. Presses outside the shape reach the
// window below. A press that no card takes, and an Escape that nothing else took, ask the owner to
// dismiss the panel. Created once, then only shown and hidden.
class ClipPanel final : public QWidget, public ResizableWindow {
    Q_OBJECT
public:
    static constexpr int initialWidth = 644;
    static constexpr int initialHeight = 520;

    ClipPanel();
    ~ClipPanel() override;

    void setDismisser(ClipPanelDismissing* dismisser) { dismisser_ = dismisser; }
    // The content: fills the window and decides which presses the cards take. Owned by the window.
    void setHosting(PanelHostingView* hosting);
    PanelHostingView* hosting() const { return hosting_; }

    // Where the cards are, in window coordinates: the shape without a compositing manager, and where the
    // manager is asked to blur.
    void setCardShapes(std::function<QPainterPath()> shapes) { cardShapes_ = std::move(shapes); }
    // Where the content paints at all, in window coordinates (none: everywhere): the shape with a
    // compositing manager.
    void setPaintedRegion(std::function<std::optional<QRegion>()> region) { paintedRegion_ = std::move(region); }
    // Looks for a compositing manager and its blur again (at each summon) and shapes the window for it.
    void refreshCompositing();
    bool isCompositing() const { return compositing_; }
    // Whether the compositing manager blurs what lies behind the cards.
    bool blursBehind() const { return blurBehind_; }
    // Shapes the window to what it shows now; called on every change of the frame, the presentation or
    // the canvas, and before the window takes a new frame.
    void updateMask();

    // Screen-capture visibility, from the "hide from screen capture" setting. X11 offers no way to keep a
    // window out of screenshots or recordings, so a request to hide is taken in but the window stays
    // capturable; the settings row asks canHideFromScreenCapture() and says so.
    void applyScreenCapturePolicy(bool hideRequested);
    // 0: kept out of captures; 1: capturable (read-only).
    int sharingType() const { return sharingType_; }
    bool hideFromCaptureRequested() const { return hideRequested_; }
    static constexpr bool canHideFromScreenCapture() { return false; }

    // Shows the window above everything and asks for the keyboard.
    void present();

    QRect windowFrame() const override { return geometry(); }
    void setWindowFrame(const QRect& frame) override;
    bool windowIsVisible() const override { return isVisible(); }

Q_SIGNALS:
    void compositingChanged(bool compositing, bool blurBehind);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismiss();

    ClipPanelDismissing* dismisser_ = nullptr;
    PanelHostingView* hosting_ = nullptr;
    void updateBlurBehind();

    std::function<QPainterPath()> cardShapes_;
    std::function<std::optional<QRegion>()> paintedRegion_;
    bool compositing_ = true;
    bool hideRequested_ = false;
    int sharingType_ = 1;
    bool blurBehind_ = false;
    std::vector<QRect> blurArea_; // as last asked for
    // The size the window has been painted at since the X server gave it that size: a window that grows
    // gets its new part painted before the shape takes it in, so nothing unpainted ever shows.
    QSize paintedSize_;
};
