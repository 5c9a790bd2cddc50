/*
 * Drives the first-run window from creation to completion. The constructor ties model, view and
 * window together, with the settings keys, the paste explanation and the model's finish request
 * all coming back here as callbacks. present() picks a screen, centres the window on it and brings
 * it to the front. A close reaches windowWillClose() through the window's closing signal, which
 * marks the model complete before the completion runs. The destructor deletes the window itself,
 * ahead of the model that the view was built on.
 */
#include "App/Onboarding/OnboardingWindowController.h"

#include "App/Onboarding/LoginItemControl.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/OnboardingView.h"
#include "App/Onboarding/OnboardingWindow.h"
#include "App/Onboarding/WindowKeys.h"
#include "Panel/PanelPlacement.h"
#include "Paste/AccessibilityPermission.h"
#include "Platform/AppearanceMonitor.h"
#include "Platform/X11/Compositor.h"
#include "Util/LaunchOptions.h"
#include "Util/MainQueue.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <cmath>

namespace {

// A function rather than constructor code, because the public constructor delegates and so needs
// the finished model as a single expression.
std::unique_ptr<OnboardingModel> modelOf(Settings& settings, std::shared_ptr<Accessibility> accessibility,
                                         const LaunchOptions& options, const OnboardingModel::Desktop& desktop)
{
    auto model = std::make_unique<OnboardingModel>(settings, LoginItemControl::system(), std::move(accessibility),
                                                   options);
    model->setDesktop(desktop); // before the view builds the first screen, which may be any of them
    return model;
}

} // namespace

OnboardingWindowController::OnboardingWindowController(Settings& settings, std::shared_ptr<Accessibility> accessibility,
                                                       const LaunchOptions& options,
                                                       const OnboardingModel::Desktop& desktop,
                                                       std::function<void()> onFinish)
    : OnboardingWindowController(modelOf(settings, std::move(accessibility), options, desktop), std::move(onFinish))
{
    // Set only after the delegated constructor has run, which is early enough: the flag is first
    // read when present() looks for a screen.
    preferExternalDisplay_ = options.externalDisplay();
}

OnboardingWindowController::OnboardingWindowController(std::unique_ptr<OnboardingModel> model,
                                                       std::function<void()> onFinish)
    : model_(std::move(model)), onFinish_(std::move(onFinish)), window_(new OnboardingWindow)
{
    window_->resize(OnboardingView::cardWidth, OnboardingView::cardHeight);
    view_ = new OnboardingView(*model_, AppearanceMonitor::current(), [this] { explainPaste(); });
    window_->setContent(view_);
    // The view is the receiver, so Qt drops this connection when the view is destroyed, although
    // the shared monitor lives on.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, view_, &OnboardingView::setAppearance);
    connect(window_, &OnboardingWindow::closing, this, &OnboardingWindowController::windowWillClose);
    WindowKeys::install(*window_, [this] {
        // Looked up at the key press, not now: openSettings is a public member that is still empty
        // during construction and may stay so.
        if (openSettings)
            openSettings();
    });
    // The shortcut recorder is in the settings.
    model_->recordShortcut = [this] {
        if (openSettings)
            openSettings();
    };
    // The last screen's Get Started closes the window, which completes the onboarding.
    model_->onFinish = [guard = QPointer<OnboardingWindow>(window_)] {
        // Closing, instead of completing directly, sends the button down the same path as Escape.
        // The guard is null once the window is gone.
        if (guard)
            guard->close();
    };
}

OnboardingWindowController::~OnboardingWindowController()
{
    // Cleared first, so the model can't ask the window to close while it is being deleted.
    model_->onFinish = nullptr;
    delete window_;
}

void OnboardingWindowController::present()
{
    if (window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    // With no screen at all the move is skipped and placement is left to the platform.
    if (const QScreen* screen = targetScreen())
        window_->move(centredOrigin(QRectF(screen->availableGeometry())));
    window_->updateMask(Compositor::isRunning());
    const bool reduceMotion = AppearanceMonitor::current().reduceMotion;
    // Set before show(), so that a window about to fade in never appears at full opacity for a
    // moment.
    window_->setWindowOpacity(reduceMotion ? 1 : 0);
    window_->show();
    window_->raise();
    window_->activateWindow();
    view_->setFocus();
    if (!reduceMotion) {
        auto* fade = new QPropertyAnimation(window_, "windowOpacity", window_);
        fade->setDuration(fadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        QEasingCurve easeOut(QEasingCurve::BezierSpline);
        // Fast at first, slowing towards the end. The segment has to finish at (1, 1) for the
        // curve to reach the end value.
        easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        fade->setEasingCurve(easeOut);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Window managers may hand the focus back to the previous window on the way: ask again next turn.
    MainQueue::async(window_, [window = window_] {
        window->raise();
        window->activateWindow();
    });
}

QPoint OnboardingWindowController::centredOrigin(const QRectF& visible)
{
    // With a 560 × 566 card and a visible area of 1920 × 1053 starting at (0, 27), the centre is
    // (960, 553.5) and the corner (680, 270.5), rounded to (680, 271).
    const QPointF centre = visible.center();
    return QPoint(int(std::lround(centre.x() - OnboardingView::cardWidth / 2.0)),
                  int(std::lround(centre.y() - OnboardingView::cardHeight / 2.0)));
}

QScreen* OnboardingWindowController::targetScreen() const
{
    // The primary screen, or under --external-display the first screen that is not a laptop's own.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (preferExternalDisplay_) {
        std::vector<PanelPlacement::Screen> described;
        for (const QScreen* screen : screens)
            described.push_back({screen->name(), screen->geometry(), screen->availableGeometry()});
        // The result is an index into `described`, which was filled in the order of `screens`, so
        // it fits both lists. Without a match the primary screen is used.
        if (const auto external = PanelPlacement::externalScreen(described))
            return screens[*external];
    }
    return QGuiApplication::primaryScreen();
}

void OnboardingWindowController::windowWillClose()
{
    model_->markComplete();
    // Emptied before the call, so a second closing signal finds nothing to run. The local copy
    // also keeps the function alive while it executes.
    if (auto finish = std::exchange(onFinish_, nullptr))
        finish();
}

void OnboardingWindowController::explainPaste()
{
    // The desktop's own dialog where the user can allow typing (its portal), else the window explains why.
    if (!pasteExplainer_)
        pasteExplainer_ = std::make_unique<AccessibilityPermission>(model_->accessibility());
    pasteExplainer_->presentExplainer();
}
