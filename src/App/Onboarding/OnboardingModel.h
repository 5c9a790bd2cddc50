#pragma once

#include "App/Onboarding/OnboardingStep.h"
#include "App/Onboarding/Spring.h"
#include "App/Onboarding/TrayPlace.h"
#include "Platform/Accessibility.h"
#include "Platform/HotKeys.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>

class Accessibility;
class LoginItemControl;
class QTimer;
class Settings;

// What the onboarding screens show and do: the current screen and the direction of the last move, and
// the live facts the screens follow (the panel shortcut was pressed, pasting into other windows is
// possible, the login item). One change signal per field. Main thread only.
class OnboardingModel final : public QObject {
    Q_OBJECT

public:
    using Step = OnboardingStep;
    static constexpr int pollIntervalMs = 1000;

    // What the screens tell of the desktop in use; set before the first screen is built.
    struct Desktop {
        HotKeyBinding shortcut; // how the panel shortcut reaches Tavrix here, and what the desktop made of it
        bool shortcutTaken = false; // another program holds the shortcut Tavrix tried to grab
        TrayPlace trayPlace = TrayPlace::bottomPanel;
        QString compositor; // the Wayland compositor's program name, empty elsewhere
    };

    // The spring under which the screens show the summon notice.
    static const Spring& summonSpring();

    // Starts on the screen "--onboarding-step" names among the launch's switches, observes the
    // panel-summoned announcement and polls the trust every second until markComplete().
    OnboardingModel(Settings& settings, std::shared_ptr<LoginItemControl> loginItem,
                    std::shared_ptr<Accessibility> accessibility, const LaunchOptions& options);
    ~OnboardingModel() override;

    Step step() const { return step_; }
    bool goingForward() const { return goingForward_; }
    bool shortcutWasPressed() const { return shortcutWasPressed_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    bool loginItemNeedsApproval() const { return loginItemNeedsApproval_; }
    Settings& settings() const { return settings_; }
    const std::shared_ptr<Accessibility>& accessibility() const { return accessibility_; }
    bool isPolling() const { return permissionPoll_ != nullptr; }
    // How the panel shortcut reaches Tavrix here, as the application's hot keys last told; the summon
    // screen tells how to set it up where nothing in Tavrix can, or the desktop left it without keys.
    HotKeyBinding shortcut() const { return desktop_.shortcut; }
    HotKeyBinding::Route shortcutRoute() const { return desktop_.shortcut.route; }
    void setShortcut(const HotKeyBinding& binding) { desktop_.shortcut = binding; }
    void setShortcutRoute(HotKeyBinding::Route route) { desktop_.shortcut = {route, HotKeyBinding::State::idle, {}}; }
    // Another program holds the panel shortcut: the summon screen says so and offers to record another.
    bool shortcutTaken() const { return desktop_.shortcutTaken; }
    void setShortcutTaken(bool taken) { desktop_.shortcutTaken = taken; }
    // Where Tavrix's status icon shows here; the last screen draws it and, without a tray, says how to
    // get back in.
    TrayPlace trayPlace() const { return desktop_.trayPlace; }
    // Known late on some desktops: the tray takes the icon in a moment after it is shown.
    void setTrayPlace(TrayPlace place);
    // What a copy-only paste is told with.
    QString compositor() const { return desktop_.compositor; }
    void setCompositor(const QString& compositor) { desktop_.compositor = compositor; }
    void setDesktop(const Desktop& desktop) { desktop_ = desktop; }

    // What advance() calls on the last screen; the window controller closes the window with it.
    std::function<void()> onFinish;
    // Where another shortcut is recorded (the settings' General pane); what the taken shortcut's offer calls.
    std::function<void()> recordShortcut;

    // The next screen, moving forward; on the last screen, onFinish.
    void advance();
    // The previous screen, moving backward; nothing on the first.
    void back();
    // Stops the poll, stores "hasCompletedOnboarding" and announces a settings change. Repeatable.
    void markComplete();

    // The login switch: turns the login item on or off when the value really changes. After a failed
    // change the switch shows what is really set, not what was asked for.
    void setLaunchAtLogin(bool enabled);

Q_SIGNALS:
    void stepChanged(OnboardingStep step);
    void goingForwardChanged(bool goingForward);
    void shortcutWasPressedChanged(bool pressed);
    // Also when only what the session says about pasting changed (the user refused the desktop's dialog).
    void accessibilityGrantedChanged(bool granted);
    void launchAtLoginChanged(bool enabled);
    void loginItemNeedsApprovalChanged(bool needsApproval);
    void trayPlaceChanged(TrayPlace place);

private:
    void setStep(Step step);
    void setGoingForward(bool forward);
    void assignLaunchAtLogin(bool enabled);
    void setLoginItemNeedsApproval(bool needsApproval);
    void pollTrust();

    Settings& settings_;
    std::shared_ptr<LoginItemControl> loginItem_;
    std::shared_ptr<Accessibility> accessibility_;
    Step step_ = Step::welcome;
    bool goingForward_ = true;
    bool shortcutWasPressed_ = false;
    Desktop desktop_;
    bool accessibilityGranted_ = false;
    Accessibility::Access access_ = Accessibility::Access::otherDisplay;
    bool launchAtLogin_ = false;
    bool loginItemNeedsApproval_ = false;
    QTimer* permissionPoll_ = nullptr;
    QMetaObject::Connection shortcutObserver_;
};
