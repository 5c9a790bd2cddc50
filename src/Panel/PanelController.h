#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

#include "Panel/ClipPanelDismissing.h"
#include "Panel/PanelDevFlags.h"
#include "Panel/PanelKeyMap.h"
#include "Panel/PanelSurface.h"
#include "Panel/PanelWindow.h"
#include "Util/Lifetime.h"

class ClipPanel;
class ClipStore;
class FrameTicker;
class PanelActions;
class PanelCommands;
class PanelHostingView;
class PanelModel;
class PanelResizer;
class Paster;
class QLineEdit;
class QScreen;
class ThumbnailCache;
class WindowFocus;

// The behaviour behind the floating panel: summons it over whatever is in front, on the screen under the
// pointer, takes the keyboard, turns key presses into commands, grows and shrinks the window around the
// preview card and hides it again after a paste, on Escape, on a press outside the cards or when another
// window takes the keyboard. Owns the panel window, its view, its model and the frame animator. Main
// thread only; lives as long as the application.
class FrameMonitor;
class QTimer;

class PanelController final : public QObject, public ClipPanelDismissing, private PanelWindow {
    Q_OBJECT
public:
    using MakeSurface = std::function<std::unique_ptr<PanelSurface>(PanelModel&)>;

    // The platform services the controller uses.
    struct Services {
        std::shared_ptr<WindowFocus> focus;          // the window to return to, activation
        std::function<bool()> reduceMotion;          // the desktop's reduce-motion setting
        std::function<std::unique_ptr<FrameTicker>(ClipPanel&)> makeTicker; // the frame animator's clock
        ThumbnailCache* thumbnails = nullptr;
        PanelDevFlags devFlags; // the launch's developer switches; none unless given

        // No focus service (give the platform's), the desktop's reduce-motion setting, a timer at the
        // panel screen's refresh rate.
        static Services system();
    };

    // Over the library and the paster, with the view `makeSurface` builds on the model (the panel view's
    // `PanelView::make`; tests give a plain one). The panel stays hidden until `show()`.
    PanelController(std::shared_ptr<ClipStore> store, std::shared_ptr<Paster> paster, MakeSurface makeSurface,
        Services services);
    PanelController(std::shared_ptr<ClipStore> store, std::shared_ptr<PanelActions> actions, MakeSurface makeSurface,
        Services services);
    ~PanelController() override;

    // Summons the panel and takes the keyboard.
    void show();
    // What the first summon would otherwise do itself, done ahead while the panel is hidden: the
    // window made on the display, the browse list applied, the views laid out and painted once off
    // screen (fonts, glyphs and layouts cached). In three turns of the main loop; nothing shows.
    void prewarm();
    // Hides the panel without handing the keyboard anywhere; every way of closing the panel does this.
    void hide() override;
    // Shows the panel when hidden, else hides it (the global shortcut).
    void toggle();
    bool isShown() const;
    // Hides the panel and returns to the window that was in front at the summon.
    void dismissPanel() override;

    // One key press; true when it was a command (and is swallowed).
    bool handle(const PanelKeyMap::KeyPress& press, bool isAutoRepeat = false);
    void perform(const PanelCommand& command);
    void setExpanded(bool expanded) override;
    void toggleExpanded();
    void resize(bool previewOpen, bool instantly);

    void installKeyMonitor();
    void removeKeyMonitor();

    // The scripted input of the developer switches, played at every summon.
    void applyDevQuery();
    void applyDevQuery(const PanelDevFlags::Script& script);

    PanelModel& model() const { return *model_; }
    ClipPanel& panel() const { return *panel_; }
    PanelHostingView& hosting() const { return *hosting_; }
    PanelSurface& surface() const { return *surface_; }
    PanelResizer& resizer();
    QScreen* activeScreen() const;
    std::optional<uint32_t> targetWindow() const { return targetApp_; }
    bool isKeyMonitorInstalled() const { return keyMonitor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // PanelWindow
    void showAgain() override;
    std::optional<PanelActions::WindowId> pasteTarget() const override { return targetApp_; }
    void willMoveSelection() override;
    bool copySelectedText() override;

    void buildViews();
    void position();
    void activatePanel();
    void focusSearchField();
    bool focusSearchFieldIfReady();
    void takeKeyboardFocus(int attempt);
    void windowDidResignKey();
    void makeRoomForExpandedCard();
    void collapseCompleted();
    bool reduceMotion() const;
    QLineEdit* searchField() const;
    bool caretIsAtEnd() const;
    bool handleKeyEvent(QObject* watched, QEvent* event);

    Services services_;
    std::unique_ptr<PanelModel> model_;
    std::unique_ptr<PanelCommands> commands_;
    std::unique_ptr<ClipPanel> panel_;
    // The developer switch --expand-cycle: one timer and one frame monitor, restarted at each summon.
    QTimer* expandCycle_ = nullptr;
    FrameMonitor* frames_ = nullptr;
    std::unique_ptr<PanelSurface> surface_;
    PanelHostingView* hosting_ = nullptr; // owned by the panel
    std::unique_ptr<PanelResizer> resizer_;
    bool keyMonitor_ = false;
    bool composing_ = false;
    bool lastPreviewWasVisible_ = false;
    std::optional<QRect> restingFrame_;
    bool isCollapsing_ = false;
    std::optional<uint32_t> targetApp_;
    Lifetime lifetime_; // watched by the callbacks handed to the views and the panel
};
