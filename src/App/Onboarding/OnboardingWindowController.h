#pragma once

#include "App/Onboarding/OnboardingModel.h"

#include <QObject>
#include <QPoint>
#include <QRectF>
#include <functional>
#include <memory>

class Accessibility;
class AccessibilityPermission;
class LaunchOptions;
class OnboardingView;
class OnboardingWindow;
class QScreen;
class Settings;

// Builds, shows and closes the first-run window. The application creates one when the onboarding was
// never completed or "--onboarding" is given, calls present(), and drops it (with deleteLater) from the
// completion it handed in. However the window closes (Get Started, Escape, the window manager), the
// onboarding is marked complete and the completion runs exactly once.
class OnboardingWindowController final : public QObject {
    Q_OBJECT

public:
    static constexpr int fadeMs = 220;

    // With the user's real login item, the session's trust `accessibility`, the launch's options and what
    // the screens tell of the desktop in use.
    OnboardingWindowController(Settings& settings, std::shared_ptr<Accessibility> accessibility,
                               const LaunchOptions& options, const OnboardingModel::Desktop& desktop,
                               std::function<void()> onFinish);
    // Around a model made elsewhere (tests, diagnostics).
    OnboardingWindowController(std::unique_ptr<OnboardingModel> model, std::function<void()> onFinish);
    ~OnboardingWindowController() override;

    OnboardingWindow* window() const { return window_; }
    // What Ctrl+, in the window does.
    std::function<void()> openSettings;
    OnboardingModel& model() const { return *model_; }
    OnboardingView* view() const { return view_; }

    // Where the window's top-left corner goes to be centred on a screen's visible area (halves away from 0).
    static QPoint centredOrigin(const QRectF& visible);

    // Shows the window centred on the screen and brings it to the front, fading it in unless motion is
    // reduced.
    void present();

private:
    QScreen* targetScreen() const;
    void windowWillClose();
    void explainPaste();

    std::unique_ptr<OnboardingModel> model_;
    std::function<void()> onFinish_;
    OnboardingWindow* window_;
    OnboardingView* view_;
    std::unique_ptr<AccessibilityPermission> pasteExplainer_;
    bool preferExternalDisplay_ = false; // --external-display
};
