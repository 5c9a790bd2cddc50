// AppDelegate: the status item and what its menu does.
#include "App/AppDelegate.h"

#include <QCoreApplication>
#include <QMenu>

#include "App/AppEnvironment.h"
#include "App/StatusItem.h"
#include "Capture/ClipboardMonitor.h"
#include "Platform/Accessibility.h"
#include "Platform/SessionSummary.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Store/ClipStore.h"
#include "Store/ItemCount.h"
#include "Store/Settings.h"

void AppDelegate::installStatusItem()
{
    const Lifetime::Watch alive = lifetime_.watch();
    // Called by the item to fill its menu. The answer is the time the pause ends, or nothing when
    // capture is not paused; menu and answer come from one reading of the state, so they agree.
    statusItem_ = std::make_unique<StatusItem>([this, alive](QMenu& menu) -> std::optional<double> {
        if (!alive)
            return std::nullopt;
        const StatusItem::State state = statusState();
        rebuildMenu(&menu, state);
        return state.paused ? state.pauseEnds : std::nullopt;
    });
    // The item is the receiver, so the connection ends when the teardown destroys it.
    connect(&environment_->settings, &Settings::didChange, statusItem_.get(), &StatusItem::scheduleRebuild);
    // The menu says while the Wayland connection is down: told on the keeper's thread.
    WaylandConnectionKeeper::shared().addHandler([this, alive] {
        // Queued to the application object so that the watch and statusItem_ are tested on the
        // main thread, at the time they are used.
        QMetaObject::invokeMethod(qApp, [this, alive] {
            if (!alive)
                return;
            // The compositor may have answered by now, so the portal is looked for again; once it
            // is followed, this does nothing.
            followRemoteDesktop();
            if (statusItem_)
                statusItem_->scheduleRebuild();
        }, Qt::QueuedConnection);
    });
    // The menu names how many items there are: read again after each change, off this thread.
    itemCount_ = std::make_unique<ItemCount>(*environment_->store, [this, alive] {
        if (alive && statusItem_)
            statusItem_->scheduleRebuild();
    });
}

StatusItem::State AppDelegate::statusState() const
{
    StatusItem::State state;
    // Before the library is open, the menu gets the default state.
    if (!environment_)
        return state;
    const Settings& settings = environment_->settings;
    state.trusted = trust_->isTrusted();
    state.paused = settings.isPaused();
    state.pauseEnds = settings.defaults().doubleForKey(QString::fromLatin1(Settings::pausedUntilKey));
    // Shows 0 until the first count has been read.
    state.count = itemCount_ ? itemCount_->value().value_or(0) : 0;
    // Only a key grab can be taken by another program; the desktop's binding says for itself.
    const HotKeyBinding binding = shortcutBinding();
    // With route keyGrab and a failed registration this is false; with any other route it is true
    // even if the flag is false.
    state.shortcutRegistered = binding.route != HotKeyBinding::Route::keyGrab || shortcutIsRegistered_;
    state.shortcutOpensPanel = binding.opensPanel(shortcutIsRegistered_);
    state.shortcut = settings.panelShortcut();
    if (binding.route == HotKeyBinding::Route::desktop)
        state.desktopKeys = binding.trigger;
    state.connectionProblem = SessionSummary::currentConnectionProblem();
    state.connecting = SessionSummary::currentlyConnecting();
    return state;
}

void AppDelegate::rebuildMenu(QMenu* menu)
{
    // For callers that hold no state: takes a fresh reading and passes it on.
    rebuildMenu(menu, statusState());
}

void AppDelegate::rebuildMenu(QMenu* menu, const StatusItem::State& state)
{
    // The entry is chosen later than the menu is filled, so the callback tests the watch before
    // acting.
    StatusItem::fill(*menu, state, [this, alive = lifetime_.watch()](const StatusMenu::Entry& entry) {
        if (alive)
            perform(entry);
    });
}

void AppDelegate::perform(const StatusMenu::Entry& entry)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // command added later.
    switch (entry.command) {
    case StatusMenu::Command::none: break;
    case StatusMenu::Command::togglePanel: togglePanel(); break;
    case StatusMenu::Command::requestAccessibility: requestAccessibility(); break;
    case StatusMenu::Command::resumeCapture: resumeCapture(); break;
    case StatusMenu::Command::pauseCapture: pauseCapture(entry.pauseSeconds); break;
    case StatusMenu::Command::openSettings: openSettings(); break;
    case StatusMenu::Command::quit: QCoreApplication::quit(); break;
    }
}

void AppDelegate::pauseCapture(std::optional<double> seconds)
{
    // Needs an open library. An empty value is passed on as it is, and the status item hears of
    // the change through the settings' didChange signal.
    environment_->settings.pause(seconds);
}

void AppDelegate::resumeCapture()
{
    // An empty end time lifts the pause, whether or not it had a set length.
    environment_->settings.setPausedUntil(std::nullopt);
}
