#pragma once

#include <QPainterPath>
#include <QWidget>
#include <functional>

#include "Panel/ResizableWindow.h"

class ClipPanelDismissing;
class PanelHostingView;

// The floating panel's window: frameless, kept above other windows, on every desktop, left out of task
// bars and pagers, with a transparent margin around the cards. With a compositing manager the margin is
// translucent; without one it would paint black, so the window is masked to the cards' shapes instead
// and presses outside them reach the window below. A press that no card takes, and an Escape that
// nothing else took, ask the owner to dismiss the panel. Created once, then only shown and hidden.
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

    // Where the cards are, in window coordinates: the mask without a compositing manager.
    void setCardShapes(std::function<QPainterPath()> shapes) { cardShapes_ = std::move(shapes); }
    // Looks for a compositing manager again (at each summon) and masks or unmasks the window.
    void refreshCompositing();
    bool isCompositing() const { return compositing_; }
    // Masks the window to the current card shapes, without a compositing manager; called on every change
    // of the frame, the presentation or the canvas.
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
    void compositingChanged(bool compositing);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismiss();

    ClipPanelDismissing* dismisser_ = nullptr;
    PanelHostingView* hosting_ = nullptr;
    std::function<QPainterPath()> cardShapes_;
    bool compositing_ = true;
    bool hideRequested_ = false;
    int sharingType_ = 1;
};
