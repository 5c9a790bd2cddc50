#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "Model/Shortcut.h"
#include "Platform/UserDefaults.h"

// The program's one view of its preferences, over the standard user-defaults domain. Nothing is cached:
// every read goes to the user defaults, so a change made anywhere (also by another process) shows at the
// next use. Safe to call from any thread; didChange() is emitted on the setter's thread.
class Settings final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* didChangeNotification = "app.tavrix.settingsDidChange";
    static constexpr const char* legacyDomain = "app.fenwix.Fenwix";
    // Seconds since 1970 of 1 January 4001: a pause until resumed.
    static constexpr double distantFuture = 64092211200.0;

    // The keys of the standard domain.
    static constexpr const char* captureEnabledKey = "captureEnabled";
    static constexpr const char* captureClipboardKey = "captureClipboard";
    static constexpr const char* historyRetentionDaysKey = "historyRetentionDays";
    static constexpr const char* excludedBundleIDsKey = "excludedBundleIDs";
    static constexpr const char* pausedUntilKey = "pausedUntil";
    static constexpr const char* shortcutKeyCodeKey = "shortcutKeyCode";
    static constexpr const char* shortcutModifiersKey = "shortcutModifiers";
    static constexpr const char* didMigrateKey = "didMigrateFromLegacyDomain";
    static constexpr const char* launchAtLoginKey = "launchAtLogin";
    static constexpr const char* hideFromScreenCaptureKey = "hideFromScreenCapture";
    static constexpr const char* hasCompletedOnboardingKey = "hasCompletedOnboarding";

    // Keychain, password and secret-store applications whose clippings are never captured by default.
    static const QStringList& defaultExclusions();
    static QString ownBundleID();

    // The process-wide instance over the standard domain; its first use registers the defaults and runs
    // the one-time copy from the legacy domain.
    static Settings& shared();

    // The same over any user-defaults object (diagnostics' scratch settings, tests). With `copiesLegacy`
    // false the one-time copy is left to the application, so reading the settings writes nothing.
    explicit Settings(std::shared_ptr<UserDefaults> defaults, bool copiesLegacy = true);

    UserDefaults& defaults() const { return *defaults_; }

    bool isPaused() const;
    bool isPaused(double now) const;
    // What capture does by the settings: switched off wins over a pause.
    enum class CaptureState { running, paused, off };
    CaptureState captureState() const;
    // The state's word ("running", "paused", "off"), as the running application reports it; and back.
    static QString captureStateName(CaptureState state);
    static std::optional<CaptureState> captureStateNamed(const QString& name);
    // Whether the first-run welcome has been finished; false on a fresh install.
    bool hasCompletedOnboarding() const;
    // Whether the panel is asked to stay out of screenshots and recordings.
    bool hidesFromScreenCapture() const;
    // Pauses capture for that many seconds from now; with none, until resumed.
    void pause(std::optional<double> seconds);
    // Stores the end of a pause (seconds since 1970); nothing ends the pause.
    void setPausedUntil(std::optional<double> end);

    QStringList excludedBundleIDs() const;
    // Stored as given: order kept, no de-duplication.
    void setExcludedBundleIDs(const QStringList& ids);

    Shortcut panelShortcut() const;
    void setPanelShortcut(const Shortcut& shortcut);

    // The capture gate for a clipping from the application in front (its identity, if known).
    bool shouldCapture(const std::optional<QString>& bundleID) const;

    // For direct writes of other keys through defaults(), which announce themselves the same way.
    void notifyChanged() { Q_EMIT didChange(); }

Q_SIGNALS:
    // "app.tavrix.settingsDidChange"
    void didChange();

private:
    void migrateLegacyDefaults();

    std::shared_ptr<UserDefaults> defaults_;
};
