/*
 * Builds the long-lived objects at launch, routes the shortcut, the menu and later launches to
 * them, and takes them down at the end. The library is opened first, because the panel, the paster
 * and the settings window all work on its store or settings; when that fails, environment_ stays
 * null and entry points such as openSettings and handleLaterLaunch do nothing. The order of the
 * launch steps matters, since later ones read what earlier ones set. Several callbacks carry a
 * watch on lifetime_ and test it before touching the object. The destructor runs the teardown too,
 * and terminated_ keeps it to a single run.
 */
#include "App/AppDelegate.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPalette>
#include <QStyle>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <exception>

#include "App/AlertBox.h"
#include "App/AppEnvironment.h"
#include "App/CaptureFailureNotice.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/OnboardingWindowController.h"
#include "App/PlatformServices.h"
#include "App/RecoveryNotice.h"
#include "Store/Settings.h"
#include "App/Settings/SettingsWindowController.h"
#include "App/ShutdownWatchdog.h"
#include "App/StatusItem.h"
#include "Capture/ClipboardMonitor.h"
#include "Capture/HotKeyCenter.h"
#include "Enrichment/FaviconBackfill.h"
#include "Panel/FaviconIndex.h"
#include "Panel/PanelBenchmarks.h"
#include "Panel/PanelController.h"
#include "Panel/PreviewDiagnostics.h"
#include "Panel/Views/PanelView.h"
#include "Panel/ThumbnailCache.h"
#include "Paste/AccessibilityPermission.h"
#include "Paste/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/Portal/PortalRemoteDesktop.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Store/ClipStore.h"
#include "Store/ItemCount.h"
#include "Util/FileReadProcess.h"
#include "Util/Log.h"
#include "Util/NotificationHub.h"
#include "Util/LaunchOptions.h"

namespace {

// Blocks in the box's own event loop until the user closes it, so the launch does not return false
// before the message has been seen.
void showFatalAlert(const QString& message, const QString& detail)
{
    // The temporary owner lives to the end of the full expression, and so through exec().
    AlertBox::make(QMessageBox::Critical, message, detail)->exec();
}

void showAlert(const QString& message, const QString& detail)
{
    // Ownership passes from the smart pointer to the box itself: with no parent, it is freed by
    // the delete-on-close attribute set next.
    QMessageBox* alert = AlertBox::make(QMessageBox::Warning, message, detail).release();
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setModal(false);
    alert->show();
}

void showOffer(const QString& message, const QString& detail, const QString& action, std::function<void()> act)
{
    QMessageBox* alert = AlertBox::make(QMessageBox::Warning, message, detail).release();
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setModal(false);
    // The alert is the context of the connection below, so `act` goes away with the box if the
    // button is never clicked.
    QPushButton* button = alert->addButton(action, QMessageBox::AcceptRole);
    // Once a button has been added, QMessageBox no longer supplies its default OK. Close gives the
    // way out and, as the one button with a reject role, also answers Escape.
    alert->addButton(QMessageBox::Close);
    QObject::connect(button, &QPushButton::clicked, alert, [act = std::move(act)] { act(); });
    alert->show();
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xf2, 0xf2, 0xf5);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    // A colour set without a group applies to the active, inactive and disabled groups alike, so
    // these disabled shades must come after the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x6e, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x6e, 0x73));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6e, 0x6e, 0x73));
    return palette;
}

} // namespace

AppDelegate::AppDelegate(LaunchOptions options, QObject* parent)
    : SettingsDelegate(parent),
      fatalAlert(showFatalAlert),
      alert(showAlert),
      offer(showOffer),
      notification([this](const QString& message, const QString& detail) {
          // statusItem_ and `alert` are both read at the time of the call: before the status item
          // exists, or when it cannot show the message, whatever `alert` then holds is used, a
          // replacement included.
          if (!statusItem_ || !statusItem_->showMessage(message, detail))
              alert(message, detail);
      }),
      options_(std::move(options)),
      trust_(PlatformServices::accessibility()),
      accessibility_(std::make_unique<AccessibilityPermission>(trust_))
{
}

AppDelegate::~AppDelegate()
{
    // Runs while the members are still whole; left to themselves they would be destroyed in
    // reverse order of declaration, without the waits made there.
    applicationWillTerminate();
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Comes first so that the style and palette are in place before any window, the fatal alert
    // included.
    applyDevelopmentFlags();
    Settings& settings = Settings::shared();
    const LibraryPaths paths = LibraryPaths::defaultPaths(options_);
    try {
        // Assigned only if the constructor returns. When it throws, environment_ remains null, and
        // applicationWillTerminate then has nothing to take down.
        environment_ = std::make_unique<AppEnvironment>(settings, paths);
    } catch (const std::exception& error) {
        Log::error(Log::store(), "Could not open library: %s", error.what());
        // SQLite's own words do not say which file they are about.
        fatalAlert(tr("Tavrix could not open your library."),
            tr("%1\n\nLibrary folder: %2").arg(QString::fromUtf8(error.what()), paths.root));
        return false;
    }
    ClipStore& store = *environment_->store;
    // The cache is shared by the whole process and is given a plain pointer, which the teardown
    // sets back to null before the store is destroyed.
    ThumbnailCache::shared().setStore(&store);
    memoryPressure_ = PlatformServices::memoryPressure();
    ThumbnailCache::shared().followMemoryPressure(*memoryPressure_);
    paster_ = std::make_shared<Paster>(
        ItemActions(environment_->store, PlatformServices::opener(),
            [](const QString& path) { ThumbnailCache::shared().evict(path); }),
        [] { return PlatformServices::pasterServices(); });
    PanelController::Services panelServices = PanelController::Services::system();
    panelServices.focus = PlatformServices::windowFocus();
    panelServices.thumbnails = &ThumbnailCache::shared();
    panelServices.devFlags = PanelDevFlags(options_);
    // The paster is shared: the panel holds it alongside this object.
    panel_ = std::make_unique<PanelController>(environment_->store, paster_, &PanelView::make, std::move(panelServices));
    hotKeys_ = std::make_unique<HotKeyCenter>(PlatformServices::hotKeys());
    // Connected before applyShortcut registers anything, so a change reported during registration
    // is heard. The status item and the first-run window may not exist yet, hence the two tests.
    connect(hotKeys_.get(), &HotKeyCenter::bindingChanged, this, [this] {
        Q_EMIT shortcutBindingChanged();
        // The first-run screens read it afresh at each visit.
        if (onboarding_)
            onboarding_->model().setShortcut(shortcutBinding());
        if (statusItem_)
            statusItem_->scheduleRebuild();
    });
    // Must precede applyShortcut, which asks the item for a rebuild, and the first-run window,
    // which asks it for the tray's place.
    installStatusItem();
    followRemoteDesktop();
    // A replacement made while opening has already happened and is told here; the callback below
    // tells of later ones.
    if (const std::optional<LibraryRecovery::Outcome>& recovery = environment_->recovery())
        tellAboutRecovery(*recovery);
    store.recoverFromDamage([this](const LibraryRecovery::Outcome& recovery) { tellAboutRecovery(recovery); });
    store.tellWhenReplaced([this](const QString& file) {
        const RecoveryNotice::Text text = RecoveryNotice::ofReplaced(file);
        alert(text.message, text.detail);
    });
    // The opening read only what it needed: the rest of the library is read now, beside the launch, so
    // that a damaged page is found and the library replaced without anything waiting for the read.
    store.readEveryRowAside();
    store.checkWhenIdle(); // and every page again when Tavrix is idle, about daily
    store.storeKeptAsideSoon(); // the copies the library could not take when Tavrix last ran
    store.sweepContentFiles(); // the files a deletion cut short by a kill left
    store.prepareSearch(); // so that the first search is as quick as the later ones
    captureFailures_ = std::make_unique<CaptureFailureNotice>(
        [this](const QString& message, const QString& detail) { notification(message, detail); });
    applyShortcut();
    environment_->finishClearingCutShort([this, alive = lifetime_.watch()](qint64 deleted) {
        if (alive)
            notification(tr("Tavrix finished clearing your history."),
                tr("The clearing was cut short when Tavrix last quit; the %n item(s) it had left are deleted now.", nullptr, int(deleted)));
    });
    environment_->startCapturing();
    FaviconIndex::load(store);
    startFaviconBackfill();
    // After applyShortcut, because the window is told whether the shortcut was refused.
    presentOnboardingIfNeeded();
    if (options_.open())
        panel_->show();
    panel_->prewarm(); // so that the first summon is as quick as the later ones
    startRequestedBenchmarks();
    if (options_.settings())
        openSettings();
    return true;
}

void AppDelegate::followRemoteDesktop()
{
    // The desktop's answer to its typing dialog comes later: what shows the permission is told. The
    // portal is known once the compositor has answered.
    if (followsRemoteDesktop_)
        return;
    // Null until the portal is known. The flag then stays false, so a later call, made when the
    // Wayland connection changes, tries again; once set, it keeps the signal from being connected
    // twice.
    const std::shared_ptr<PortalRemoteDesktop> portal = PlatformServices::remoteDesktop();
    if (!portal)
        return;
    followsRemoteDesktop_ = true;
    connect(portal.get(), &PortalRemoteDesktop::grantChanged, this, [this] {
        Q_EMIT accessibilityChanged();
        if (statusItem_)
            statusItem_->scheduleRebuild();
    });
}

void AppDelegate::tellAboutRecovery(const LibraryRecovery::Outcome& recovery)
{
    // The repair hangs on the offer's button, which may be clicked long after this method has
    // returned, so the watch is tested first.
    RecoveryNotice::tell(alert, offer, recovery, [this, alive = lifetime_.watch()] {
        if (alive)
            environment_->store->repairAgain();
    });
    LibraryRecovery::told(environment_->store->paths());
}

void AppDelegate::applyDevelopmentFlags()
{
    PreviewDiagnostics::setEnabled(options_.previewBenchmark() || options_.debugPerformance());
    const std::optional<std::string> value = options_.appearance();
    if (!value)
        return;
    // The style is set before the palette because the light branch asks the current style for its
    // standard palette.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(*value == "dark" ? darkPalette() : QApplication::style()->standardPalette());
}

OnboardingWindowController* AppDelegate::onboardingController() const
{
    return onboarding_;
}

void AppDelegate::presentOnboardingIfNeeded()
{
    const bool forced = options_.onboarding();
    if (!forced && environment_->settings.hasCompletedOnboarding())
        return;
    presentOnboarding();
}

void AppDelegate::presentOnboarding()
{
    // One window at a time: onboarding_ is non-null only while it is open, as the close callback
    // clears it.
    if (onboarding_) {
        onboarding_->present();
        return;
    }
    const Lifetime::Watch alive = lifetime_.watch();
    OnboardingModel::Desktop desktop;
    desktop.shortcut = shortcutBinding();
    // Only a refused key grab counts as taken: route keyGrab with shortcutIsRegistered_ false
    // gives true, while another route gives false whatever the flag says.
    desktop.shortcutTaken = desktop.shortcut.route == HotKeyBinding::Route::keyGrab && !shortcutIsRegistered_;
    desktop.trayPlace = statusItem_ ? statusItem_->trayPlace() : TrayPlace::none;
    desktop.compositor = WaylandSession::compositorName();
    onboarding_ = new OnboardingWindowController(environment_->settings, trust_, options_, desktop, [this, alive] {
        if (!alive || !onboarding_)
            return;
        // Released once the close has run its course, never inside it.
        onboarding_->deleteLater();
        // Cleared at once, without waiting for the deferred deletion, so that a request arriving
        // in between builds a new window instead of raising the one that is going.
        onboarding_ = nullptr;
    });
    onboarding_->setParent(this);
    onboarding_->openSettings = [this, alive] {
        if (alive)
            openSettings();
    };
    onboarding_->present();
    // A tray takes the icon in a moment after it is shown, and only then is it known where the icon is.
    if (statusItem_ && statusItem_->trayAvailable()) {
        // A child of the window's controller, so the looks end with it even if their count is not
        // reached.
        auto* look = new QTimer(onboarding_);
        connect(look, &QTimer::timeout, onboarding_, [this, look, turns = 0]() mutable {
            onboarding_->model().setTrayPlace(statusItem_->trayPlace());
            // 20 looks at 250 ms apart make about 5 seconds, after which the timer removes itself.
            if (++turns >= trayPlaceLooks)
                look->deleteLater();
        });
        look->start(trayPlaceLookMs);
    }
}

void AppDelegate::startFaviconBackfill()
{
    // Kept in a member so that the teardown can delete it and a fetch not yet begun never starts.
    faviconTimer_ = new QTimer(this);
    faviconTimer_->setSingleShot(true);
    // The flag goes up before the run begins, so there is no moment when the backfill uses the
    // store unannounced. The completion callback holds its own share of the flag and needs nothing
    // from this object.
    connect(faviconTimer_, &QTimer::timeout, this, [this] {
        *faviconBackfillRunning_ = true;
        FaviconBackfill::run(*environment_->store, 0, [running = faviconBackfillRunning_] { *running = false; });
    });
    faviconTimer_->start(int(faviconBackfillDelay * 1000));
}

void AppDelegate::togglePanel()
{
    if (!panel_)
        return;
    if (panel_->isShown()) {
        panel_->hide(); // with its key handling, a running resize and the notice
        return;
    }
    NotificationHub::shared().postPanelSummoned();
    panel_->show();
}

void AppDelegate::startRequestedBenchmarks()
{
    const bool preview = options_.previewBenchmark();
    const bool scroll = options_.scrollBenchmark();
    if (!preview && !scroll)
        return;
    // Waits 750 ms. With this object as context, the call is dropped if the object is gone by
    // then.
    QTimer::singleShot(int(benchmarkDelay * 1000), this, [this, preview, scroll] {
        panel_->show();
        benchmarks_ = std::make_unique<PanelBenchmarks>(panel_->model());
        benchmarks_->runRequested(preview, scroll, [stayOpen = options_.benchmarkStayOpen()] {
            if (!stayOpen)
                QCoreApplication::quit();
        });
    });
}

void AppDelegate::openSettings()
{
    if (!environment_)
        return;
    // Built at the first request and then kept, so later requests only present the same
    // controller.
    if (!settingsController_)
        settingsController_ = std::make_unique<SettingsWindowController>(*environment_->store, environment_->settings, this, trust_);
    settingsController_->present();
}

void AppDelegate::suspendShortcut()
{
    // shortcutIsRegistered_ is left as it was; applyShortcut registers the shortcut again and
    // refreshes the flag.
    if (hotKeys_)
        hotKeys_->unregisterAll();
}

void AppDelegate::requestAccessibility()
{
    if (trust_->isTrusted())
        return;
    // Set to do nothing before the explainer is shown, so a grant triggers no further action from
    // here.
    accessibility_->onGranted = [] {};
    accessibility_->presentExplainer();
}

HotKeyBinding AppDelegate::shortcutBinding() const
{
    return hotKeys_ ? hotKeys_->binding() : HotKeyBinding{};
}

bool AppDelegate::applyShortcut()
{
    // The old shortcut is released first, otherwise it would stay registered beside the new one.
    // The result is kept for the menu and the first-run window as well as returned. Needs a launch
    // that opened the library.
    hotKeys_->unregisterAll();
    shortcutIsRegistered_ = hotKeys_->registerShortcut(environment_->settings.panelShortcut(), [this, alive = lifetime_.watch()] {
        if (alive)
            togglePanel();
    });
    if (statusItem_)
        statusItem_->scheduleRebuild();
    return shortcutIsRegistered_;
}

QStringList AppDelegate::refusedLaterLaunch(const QStringList& arguments)
{
    QStringList refused;
    for (const QString& argument : arguments)
        if (argument != QLatin1String("--onboarding") && argument != QLatin1String("--open")
            && argument != QLatin1String("--settings"))
            refused << argument;
    return refused;
}

QStringList AppDelegate::handleLaterLaunch(const QStringList& arguments)
{
    // For example, "--open --other" shows the panel and returns "--other". An unknown argument
    // alone does not count as a bare launch, so it opens nothing.
    const QStringList refused = refusedLaterLaunch(arguments);
    const bool onboarding = arguments.contains(QLatin1String("--onboarding"));
    const bool open = arguments.contains(QLatin1String("--open"));
    const bool settings = arguments.contains(QLatin1String("--settings"));
    // Without an open library nothing can be acted on, so even the known arguments are returned as
    // refused.
    if (!environment_)
        return arguments;
    if (onboarding)
        presentOnboarding();
    // Unlike togglePanel, a later launch never hides a panel that is already shown.
    if (open && !panel_->isShown()) {
        NotificationHub::shared().postPanelSummoned();
        panel_->show();
    }
    // A bare second launch opens the settings: without a tray it is the way in.
    if (settings || arguments.isEmpty())
        openSettings();
    return refused;
}

QStringList AppDelegate::statusReport()
{
    // The settings are safe to read from any thread, and made before the first later launch is answered.
    return {QStringLiteral("capture=") + Settings::captureStateName(Settings::shared().captureState())};
}

void AppDelegate::applicationWillTerminate()
{
    if (terminated_)
        return;
    // Set before the work starts, so a repeated call, such as the destructor's after an orderly
    // end, returns at once.
    terminated_ = true;
    if (!environment_)
        return;
    // A local, so it covers each wait below and is destroyed only after the store has gone.
    ShutdownWatchdog watchdog(shutdownBound);
    // No new work: the poll, the grabs and the delayed site-icon fetch stop.
    environment_->clipboard->stop();
    // A copied file that is still being looked at is left to its child process, which only its file
    // holds: nothing here waits for it.
    for (const QString& file : FileReadProcess::stopAll())
        Log::warning(Log::ui(), "quitting without waiting for the look at the copied file %s", qUtf8Printable(file));
    hotKeys_->unregisterAll();
    // Deleted outright, not with deleteLater, since the event loop may not run again.
    delete faviconTimer_;
    faviconTimer_ = nullptr;
    itemCount_.reset();
    delete onboarding_;
    settingsController_.reset();
    captureFailures_.reset();
    statusItem_.reset();
    // Before the panel, because the benchmarks were given its model.
    benchmarks_.reset();
    panel_.reset();
    paster_.reset();
    hotKeys_.reset();
    memoryPressure_.reset();
    // Queued work is dropped; running work is waited for (within the watchdog's bound).
    QThreadPool::globalInstance()->clear();
    // Windows and callbacks are gone by now, but running work may still use the store, so each
    // wait from here on must finish before environment_ is reset.
    QThreadPool::globalInstance()->waitForDone();
    // The backfill reports its end through this flag, which is looked at every 10 ms.
    while (*faviconBackfillRunning_)
        QThread::msleep(10);
    ThumbnailCache::shared().setStore(nullptr);
    // The store is detached first, then decodes already under way are waited for.
    ThumbnailCache::shared().waitForDecodes();
    environment_.reset(); // the monitor, the pipeline, the capture service, then the store
}
