#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "App/Settings/SettingsDelegate.h"
#include "App/StatusItem.h"
#include "App/StatusMenu.h"
#include "Store/LibraryRecovery.h"
#include "Util/LaunchOptions.h"
#include "Util/Lifetime.h"

class Accessibility;
class AccessibilityPermission;
class AppEnvironment;
class CaptureFailureNotice;
class HotKeyCenter;
class ItemCount;
class MemoryPressure;
class PanelBenchmarks;
class PanelController;
class Paster;
class QTimer;
class OnboardingWindowController;
class SettingsWindowController;

// The application: builds the long-lived objects in their launch order, answers the status menu, the
// global shortcut and later launches, and takes everything down in order at the end. One per process;
// main thread.
class AppDelegate final : public SettingsDelegate {
    Q_OBJECT
public:
    // Tells the user that the library cannot be opened (a modal alert unless replaced).
    using FatalAlert = std::function<void(const QString& message, const QString& detail)>;
    // Tells the user something that does not stop Tavrix (a window that stays until it is closed, and
    // never holds up the program, unless replaced).
    using Alert = std::function<void(const QString& message, const QString& detail)>;
    // The same with a button that does `act` (the button's title: `action`), unless replaced.
    using Offer = std::function<void(const QString& message, const QString& detail, const QString& action, std::function<void()> act)>;

    static constexpr double faviconBackfillDelay = 8;
    static constexpr double benchmarkDelay = 0.75;
    // How long the end of the program may wait for work still running before it leaves without it.
    static constexpr double shutdownBound = 2.0;
    // How often, and for how long, the first-run window asks where the tray's icon is.
    static constexpr int trayPlaceLookMs = 250;
    static constexpr int trayPlaceLooks = 20;

    // The launch's switches; the process's own unless given.
    explicit AppDelegate(LaunchOptions options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence. False when the library could not be opened: the alert was shown and nothing
    // else was built; the process then ends with status 1.
    bool applicationDidFinishLaunching();
    // The orderly end: stops the poll and the grabs, cancels queued work, waits for running work within
    // the bound, and destroys everything in reverse order, the library store last.
    void applicationWillTerminate();

    // "--appearance dark" gives the dark palette, any other value the light one.
    void applyDevelopmentFlags();
    void presentOnboardingIfNeeded();
    // Shows the onboarding window, or brings the open one to the front.
    void presentOnboarding();

    // A later launch's arguments; answers the ones not acted on.
    QStringList handleLaterLaunch(const QStringList& arguments);
    // The arguments of a later launch that it does not act on (any thread).
    static QStringList refusedLaterLaunch(const QStringList& arguments);
    // What the health report asks of the running Tavrix: "capture=running", "=paused" or "=off" (any thread).
    static QStringList statusReport();

    // Status menu and shortcut actions.
    void togglePanel();
    void pauseCapture(std::optional<double> seconds);
    void resumeCapture();
    void openSettings();
    void perform(const StatusMenu::Entry& entry);
    // What the status menu shows, read now.
    StatusItem::State statusState() const;

    // SettingsDelegate
    bool applyShortcut() override;
    bool shortcutIsRegistered() const override { return shortcutIsRegistered_; }
    HotKeyBinding shortcutBinding() const override;
    void suspendShortcut() override;
    void requestAccessibility() override;
    void rebuildMenu(QMenu* menu) override;

    AppEnvironment* environment() const { return environment_.get(); }
    StatusItem* statusItem() const { return statusItem_.get(); }
    PanelController* panel() const { return panel_.get(); }
    SettingsWindowController* settingsController() const { return settingsController_.get(); }
    OnboardingWindowController* onboardingController() const;
    // The global shortcut's registry (the shortcut recorder releases it while it records).
    HotKeyCenter* hotKeyCenter() const { return hotKeys_.get(); }
    void setShortcutIsRegistered(bool registered) { shortcutIsRegistered_ = registered; }

    FatalAlert fatalAlert;
    Alert alert;
    Offer offer;
    // A desktop notification from the tray item; the alert where there is no tray. Unless replaced.
    Alert notification;

private:
    void installStatusItem();
    // Says that the library was found damaged and replaced (at opening, or later).
    void tellAboutRecovery(const LibraryRecovery::Outcome& recovery);
    // Follows the desktop's typing portal once it is known (in a session whose compositor types for nobody).
    void followRemoteDesktop();
    void startFaviconBackfill();
    void startRequestedBenchmarks();
    void rebuildMenu(QMenu* menu, const StatusItem::State& state);

    const LaunchOptions options_;
    std::unique_ptr<AppEnvironment> environment_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<CaptureFailureNotice> captureFailures_;
    std::unique_ptr<SettingsWindowController> settingsController_;
    std::shared_ptr<Paster> paster_;
    std::unique_ptr<PanelController> panel_;
    std::unique_ptr<MemoryPressure> memoryPressure_;
    std::unique_ptr<PanelBenchmarks> benchmarks_;
    std::unique_ptr<HotKeyCenter> hotKeys_;
    std::shared_ptr<Accessibility> trust_;
    std::unique_ptr<AccessibilityPermission> accessibility_;
    // Only while its window is open.
    QPointer<OnboardingWindowController> onboarding_;
    std::unique_ptr<ItemCount> itemCount_; // for the status menu
    bool shortcutIsRegistered_ = true;
    QTimer* faviconTimer_ = nullptr;
    // Set while the site-icon backfill may still use the store.
    std::shared_ptr<std::atomic<bool>> faviconBackfillRunning_ = std::make_shared<std::atomic<bool>>(false);
    bool terminated_ = false;
    bool followsRemoteDesktop_ = false;
    Lifetime lifetime_; // watched by the callbacks handed out above
};
