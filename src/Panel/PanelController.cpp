/*
 * Summons, places, resizes, focuses and hides one floating panel, tying a model, a view surface
 * and a window together. The constructor builds the model first, then the commands and the surface
 * on it, and buildViews() wires the views' callbacks back here. A summon records the window in
 * front, resets what the last one left, places the panel and asks for the keyboard until it has it
 * or gives up. Layout changes in the model arrive through resize(), which stands aside while
 * restingFrame_ is set. Losing the keyboard hides the panel a turn later, unless the sticky switch
 * is on.
 */
#include "Panel/PanelController.h"

#include "Panel/ClipPanel.h"
#include "Panel/PanelCommands.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelMetrics.h"
#include "Panel/PanelModel.h"
#include "Panel/PanelPlacement.h"
#include "Panel/PanelResizer.h"
#include "Panel/PasterPanelActions.h"
#include "Panel/TimerFrameTicker.h"
#include "Platform/AppearanceMonitor.h"
#include "Platform/NoWindowFocus.h"
#include "Store/Settings.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

PanelController::Services PanelController::Services::system()
{
    Services s;
    s.reduceMotion = [] { return AppearanceMonitor::current().reduceMotion; };
    s.makeTicker = [](ClipPanel& panel) -> std::unique_ptr<FrameTicker> {
        QPointer<ClipPanel> weak(&panel);
        // The rate is looked up at each call, so a panel moved to another screen can get that
        // screen's rate. The weak pointer keeps a ticker that outlives the panel from touching it.
        // With no screen at all the rate is 60.
        return std::make_unique<TimerFrameTicker>([weak] {
            QScreen* screen = weak ? weak->screen() : QGuiApplication::primaryScreen();
            return screen ? screen->refreshRate() : 60.0;
        });
    };
    return s;
}

PanelController::PanelController(
    std::shared_ptr<ClipStore> store, std::shared_ptr<Paster> paster, MakeSurface makeSurface, Services services)
    : PanelController(std::move(store), std::make_shared<PasterPanelActions>(std::move(paster)),
        std::move(makeSurface), std::move(services))
{
}

PanelController::PanelController(std::shared_ptr<ClipStore> store, std::shared_ptr<PanelActions> actions,
    MakeSurface makeSurface, Services services)
    : services_(std::move(services))
{
    // Later code calls services_.focus without a null check, and system() leaves it empty.
    if (!services_.focus)
        services_.focus = std::make_shared<NoWindowFocus>();
    model_ = std::make_unique<PanelModel>(std::move(store), std::move(actions), services_.thumbnails);
    commands_ = std::make_unique<PanelCommands>(*model_, static_cast<PanelWindow&>(*this));
    panel_ = std::make_unique<ClipPanel>();
    surface_ = makeSurface(*model_);
    buildViews();
}

PanelController::~PanelController()
{
    removeKeyMonitor();
    if (resizer_)
        resizer_->cancel();
    model_->onLayoutChange = nullptr;
}

void PanelController::buildViews()
{
    // lifetime_ is the last member declared and so the first destroyed: a callback that fires
    // while the views are being torn down finds the watch expired and touches nothing.
    const Lifetime::Watch alive = lifetime_.watch();
    PanelSurface::Callbacks callbacks;
    callbacks.onActivate = [this, alive](const ClipItem& item) {
        if (alive)
            commands_->pasteItem(item, false);
    };
    callbacks.onExpand = [this, alive] {
        if (alive)
            setExpanded(true);
    };
    callbacks.onCollapse = [this, alive] {
        if (alive)
            setExpanded(false);
    };
    // An open that returns false leaves the panel up; a reveal hides it in either case.
    callbacks.onOpen = [this, alive](const ClipItem& item, const std::optional<QUrl>& application) {
        if (alive && model_->open(item, application))
            hide();
    };
    callbacks.onReveal = [this, alive](const ClipItem& item) {
        if (!alive)
            return;
        model_->reveal(item);
        hide();
    };
    callbacks.onShapesChanged = [this, alive] {
        if (alive)
            panel_->updateMask();
    };
    surface_->setCallbacks(std::move(callbacks));

    hosting_ = new PanelHostingView(surface_->widget(), *model_);
    panel_->setHosting(hosting_);
    panel_->setDismisser(this);
    panel_->setCardShapes([this, alive] { return alive ? surface_->cardShapes() : QPainterPath(); });
    panel_->setPaintedRegion([this, alive] { return alive ? surface_->paintedRegion() : std::optional<QRegion>(); });
    panel_->installEventFilter(this); // losing the keyboard
    panel_->resize(int(PanelMetrics::closedWindowWidth),
        int(model_->panelHeight(model_->previewIsVisible()) + 2 * PanelMetrics::windowMargin));

    model_->onLayoutChange = [this, alive] {
        if (!alive)
            return;
        resize(model_->previewIsVisible(), false);
        panel_->updateMask();
    };
    // Without a compositing manager, or with one that blurs nothing, the views draw their cards opaque.
    connect(panel_.get(), &ClipPanel::compositingChanged, this, [](bool compositing, bool blurBehind) {
        AppearanceMonitor::shared().setCompositing(compositing);
        AppearanceMonitor::shared().setBlurBehind(blurBehind);
    });
    connect(model_.get(), &PanelModel::canvasInsetChanged, panel_.get(), &ClipPanel::updateMask);
    connect(model_.get(), &PanelModel::presentationChanged, panel_.get(), &ClipPanel::updateMask);
}

// Built on first use. hide() and the destructor test resizer_ directly, so as not to make one
// merely to cancel it.
PanelResizer& PanelController::resizer()
{
    if (!resizer_) {
        std::unique_ptr<FrameTicker> ticker = services_.makeTicker ? services_.makeTicker(*panel_)
                                                                   : Services::system().makeTicker(*panel_);
        resizer_ = std::make_unique<PanelResizer>(*panel_, std::move(ticker), [this] { return reduceMotion(); },
            PanelResizer::traceWhen(services_.devFlags.traceResize));
    }
    return *resizer_;
}

bool PanelController::reduceMotion() const
{
    return services_.reduceMotion && services_.reduceMotion();
}

// Summoning and hiding.

void PanelController::show()
{
    // Read before the panel is activated below: afterwards the window in front could be the panel
    // itself, and dismissPanel() and pastes would aim at it.
    targetApp_ = services_.focus->frontmostWindow();
    commands_->forgetPendingPaste(); // a paste of the last summon no longer brings the panel back
    lastPreviewWasVisible_ = false;
    if (!model_->isTyping())
        model_->setTyping(true);
    // The panel may have been hidden while expanded or halfway through a collapse. A restingFrame_
    // left over from that would make resize() return early throughout this summon.
    isCollapsing_ = false;
    restingFrame_.reset();
    model_->setCanvasInset(QSizeF(0, 0));
    panel_->applyScreenCapturePolicy(Settings::shared().hidesFromScreenCapture());
    model_->setCapturePaused(Settings::shared().isPaused());
    model_->setPanelShown(true); // before the list is applied, so that its images are readied
    model_->prepare();
    model_->setPreviewRequestedWhenReady(false);
    model_->setPresentation(PreviewPresentation::closed);
    applyDevQuery();
    // Comes after the presentation is closed and a scripted query is set, since the frame is
    // computed from the model's preview state and height.
    position();
    panel_->refreshCompositing();
    AppearanceMonitor::shared().setCompositing(panel_->isCompositing());
    AppearanceMonitor::shared().setBlurBehind(panel_->blursBehind());
    activatePanel();
    focusSearchField();
    installKeyMonitor();
    takeKeyboardFocus(0);
}

void PanelController::prewarm()
{
    // The first summon of a process spent about 200 ms of its 290 ms here (load average about 33):
    // making the window, the first browse list in the views and their first paint.
    const Lifetime::Watch alive = lifetime_.watch();
    // A summon can come between two turns, so each one checks again and stops once the panel is
    // shown: show() has then prepared the model itself, and position() would move a panel in use.
    MainQueue::async(this, [this, alive] {
        if (!alive || isShown())
            return;
        (void)services_.focus->frontmostWindow(); // its first call sets up what later ones reuse
        panel_->winId();
        MainQueue::async(this, [this, alive] {
            if (!alive || isShown())
                return;
            model_->prepare();
            position();
            MainQueue::async(this, [this, alive] {
                if (!alive || isShown())
                    return;
                panel_->grab(); // the frame itself is not kept
            });
        });
    });
}

void PanelController::hide()
{
    removeKeyMonitor();
    if (resizer_)
        resizer_->cancel();
    // A deactivation that follows from this finds the panel invisible in windowDidResignKey() and
    // leads to no second hide.
    panel_->hide();
    model_->setPanelShown(false);
    model_->setNotice(std::nullopt);
}

void PanelController::toggle()
{
    if (isShown())
        hide();
    else
        show();
}

bool PanelController::isShown() const
{
    return panel_->isVisible();
}

void PanelController::dismissPanel()
{
    hide();
    if (!targetApp_ || !services_.focus->exists(*targetApp_))
        return;
    // Only while the keyboard is still ours (or nowhere): someone else may have taken it meanwhile.
    const auto front = services_.focus->frontmostWindow();
    if (!front || *front == *targetApp_)
        services_.focus->activate(*targetApp_);
}

void PanelController::showAgain()
{
    // After a paste that did not go through: back with the notice, the keyboard taken again so that the
    // panel still hides when it loses it.
    // Shown again once the focus change of the hide has been seen, so that its loss of the keyboard
    // does not hide the panel again.
    MainQueue::after(0.1, this, [this] {
        // These are the closing steps of show() without a new look at the window in front:
        // targetApp_ keeps the one from the summon, which pasteTarget() goes on returning.
        activatePanel();
        focusSearchField();
        installKeyMonitor();
        takeKeyboardFocus(0);
    });
}

void PanelController::activatePanel()
{
    panel_->setWindowOpacity(1.0);
    panel_->present();
    services_.focus->activate(uint32_t(panel_->winId()));
}

QScreen* PanelController::activeScreen() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<PanelPlacement::Screen> described;
    std::optional<int> primary;
    for (int i = 0; i < screens.size(); ++i) {
        described.push_back({screens[i]->name(), screens[i]->geometry(), screens[i]->availableGeometry()});
        if (screens[i] == QGuiApplication::primaryScreen())
            primary = i;
    }
    // The descriptions were added in the order of screens, so the chosen index fits both lists.
    const auto chosen = PanelPlacement::chooseScreen(
        described, QCursor::pos(), primary, services_.devFlags.externalDisplay, services_.devFlags.builtinDisplay);
    return chosen ? screens[*chosen] : nullptr;
}

void PanelController::position()
{
    QScreen* screen = activeScreen();
    if (!screen)
        return;
    const bool open = model_->previewIsVisible();
    const double height = model_->panelHeight(open) + 2 * PanelMetrics::windowMargin;
    panel_->setWindowFrame(PanelPlacement::positionFrame(screen->availableGeometry(), open, height));
}

void PanelController::resize(bool previewOpen, bool instantly)
{
    // A hidden panel gets its frame from position() at the next summon; an enlarged one catches up
    // when collapseCompleted() calls here after clearing restingFrame_.
    if (!panel_->isVisible() || restingFrame_)
        return;
    const double height = model_->panelHeight(previewOpen) + 2 * PanelMetrics::windowMargin;
    const QRect current = panel_->windowFrame();
    QRect frame;
    if (QScreen* screen = activeScreen())
        frame = PanelPlacement::placedFrame(screen->availableGeometry(), previewOpen, height, current.y());
    else
        frame = QRect(current.x(), current.y(),
            int(previewOpen ? PanelMetrics::openWindowWidth : PanelMetrics::closedWindowWidth), int(height));
    if (frame == current)
        return;
    // Only a change within the same preview state is animated. When the preview opens, previewOpen
    // is true against a stored false and the window jumps; a later height change with the preview
    // still open compares true with true and is animated.
    const bool animated = !instantly && previewOpen == lastPreviewWasVisible_;
    lastPreviewWasVisible_ = previewOpen;
    resizer().set(frame, animated);
}

// Keyboard focus.

QLineEdit* PanelController::searchField() const
{
    return hosting_->findChild<QLineEdit*>();
}

bool PanelController::focusSearchFieldIfReady()
{
    QLineEdit* field = searchField();
    if (!field)
        return false;
    // Without a selection the next key adds to the query instead of replacing it, and with the
    // caret at the end caretIsAtEnd() holds.
    field->setFocus(Qt::ActiveWindowFocusReason);
    field->deselect();
    field->setCursorPosition(int(field->text().size()));
    return true;
}

void PanelController::focusSearchField()
{
    if (!focusSearchFieldIfReady())
        MainQueue::async(this, [this] { focusSearchFieldIfReady(); });
}

// Asks again every 16 ms while the panel is visible but inactive. Attempts 0 to 9 each request
// activation and schedule the next, so attempt 10 logs the failure about 160 ms after the first
// and ends the chain; hiding the panel ends it too.
void PanelController::takeKeyboardFocus(int attempt)
{
    if (!panel_->isVisible())
        return;
    if (panel_->isActiveWindow()) {
        focusSearchField();
        return;
    }
    if (attempt > 9) {
        Log::error(Log::ui(), "panel never became key; keys will go to the previous app");
        return;
    }
    activatePanel();
    focusSearchField();
    MainQueue::after(0.016, this, [this, attempt] { takeKeyboardFocus(attempt + 1); });
}

// The check runs a turn later because the loss can be brief: a panel that is active again by then
// stays, and one already hidden is left alone.
void PanelController::windowDidResignKey()
{
    if (services_.devFlags.sticky)
        return;
    // Another window has taken the keyboard: the focus is not handed back.
    MainQueue::async(this, [this] {
        if (panel_->isVisible() && !panel_->isActiveWindow())
            hide();
    });
}
