#include "App/PlatformServices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include "App/SingleInstance.h"
#include "Platform/Wayland/ConnectingPasteboard.h"
#include "Platform/Wayland/ConnectingWindowFocus.h"
#include "Platform/DesktopEntryIndex.h"
#include "Util/LaunchOptions.h"
#include "Platform/GioMemoryPressure.h"
#include "Platform/GioOpener.h"
#include "Platform/Wayland/KWinActiveWindow.h"
#include "Platform/Wayland/KWinWorkspace.h"
#include "Platform/NoKeySynth.h"
#include "Platform/NoWindowFocus.h"
#include "Platform/SystemAccessibility.h"
#include "Platform/X11/SystemPasteboard.h"
#include "Platform/Portal/PortalGlobalShortcuts.h"
#include "Platform/Wayland/ReconnectingKeySynth.h"
#include "Platform/Portal/PortalRemoteDesktop.h"
#include "Platform/UnavailableHotKeys.h"
#include "Platform/UserDefaults.h"
#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Platform/Wayland/WaylandKeySynth.h"
#include "Platform/Wayland/WaylandPasteboard.h"
#include "Platform/Wayland/WaylandToplevels.h"
#include "Platform/Wayland/WaylandWindowFocus.h"
#include "Platform/Wayland/WaylandWorkspace.h"
#include "Platform/Wayland/WaylandReturnFocus.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/X11WindowFocus.h"
#include "Platform/X11/X11Workspace.h"
#include "Platform/X11/XTestKeySynth.h"
#include "Platform/X11/XcbSession.h"
#include "Util/MonotonicClock.h"

namespace {

// A desktop process in a Wayland session, which asks the compositor for what X11 cannot see or do there.
// As with the clipboard, an offscreen process keeps to itself even inside a Wayland session: it never
// reads the window list nor types into the user's windows.
bool waylandDesktopProcess()
{
    const QString platform = QGuiApplication::platformName();
    const bool desktop = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    return desktop && Accessibility::isWaylandSession();
}

// XWayland's own focus, read on an X connection of its own; none for a window not on XWayland.
WaylandWindowFocus::XWaylandFocus xwaylandFocus()
{
    auto x11 = std::make_shared<X11Workspace>(nullptr);
    return [x11](const QString& appId, const QString& title) { return x11->inputFocusOn(appId, title); };
}

// KWin lists its windows to no other program; its scripting tells the window in front. Asked at once, so
// that the first copy has its source; the script goes when the application quits.
void watchKWinActiveWindow()
{
    if (!waylandDesktopProcess() || !QDBusConnection::sessionBus().isConnected())
        return;
    const std::optional<QString> folder = SingleInstance::defaultFolder();
    auto watcher = std::make_shared<KWinActiveWindow>(QDBusConnection::sessionBus(), folder.value_or(QString()));
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, watcher.get(), &KWinActiveWindow::stop);
    watcher->start();
    KWinActiveWindow::setShared(std::move(watcher));
}

Pasteboard* connectingPasteboard()
{
    auto* pasteboard = new ConnectingPasteboard(std::make_unique<SystemPasteboard>(),
        [] { return WaylandPasteboard::create(WaylandConnection::shared()); });
    // Told on the keeper's thread; never removed, as the clipboard lives as long as the process.
    WaylandConnectionKeeper::shared().addHandler([guarded = QPointer<ConnectingPasteboard>(pasteboard)] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guarded] {
            if (guarded && WaylandConnectionKeeper::shared().status().up)
                guarded->tryConnected();
        }, Qt::QueuedConnection);
    });
    // Up between the look above and the handler's start.
    if (WaylandConnectionKeeper::shared().status().up)
        pasteboard->tryConnected();
    return pasteboard;
}

} // namespace

void PlatformServices::installShared(const LaunchOptions& options)
{
    if (!options.arguments().empty())
        WaylandToplevels::setProgramName(QFileInfo(QString::fromStdString(options.arguments().front())).fileName());
    watchKWinActiveWindow();
    Pasteboard::setSystemFactory([]() -> Pasteboard* {
        // A Wayland compositor with data control shows every copy, whichever window has the focus;
        // without it (GNOME) the clipboard is read through XWayland, which sees copies in X windows only.
        // A process without a desktop platform (offscreen) keeps its clipboard to itself even when
        // started inside a Wayland session.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
            if (auto wayland = WaylandPasteboard::create(WaylandConnection::shared()))
                return wayland.release();
            // Not up yet (a compositor slow at login) or not answered: XWayland's clipboard meanwhile,
            // the compositor's once the connection is up, if it offers data control.
            if (WaylandSession::isSession() && !WaylandConnectionKeeper::shared().status().up)
                return connectingPasteboard();
        }
        return new SystemPasteboard();
    });
    Workspace::setSystemFactory([]() -> Workspace* {
        // A compositor that lists its windows tells which one is in front, Wayland-native or not; without
        // the list only XWayland's windows can be seen, but for KWin, whose scripting tells.
        std::unique_ptr<Workspace> workspace;
        if (auto toplevels = waylandToplevels())
            workspace = std::make_unique<WaylandWorkspace>(std::move(toplevels));
        else
            workspace = std::make_unique<X11Workspace>();
        if (auto kwin = KWinActiveWindow::shared())
            return new KWinWorkspace(std::move(workspace), std::move(kwin));
        return workspace.release();
    });
}

namespace {

// The paste typed through the portal's session, which the process shares.
class PortalKeySynth final : public KeySynth {
public:
    explicit PortalKeySynth(std::shared_ptr<PortalRemoteDesktop> portal) : portal_(std::move(portal)) {}
    bool sendPaste(PasteKey key) override { return portal_->sendPaste(key); }
    bool modifiersHeld() override { return portal_->modifiersHeld(); }

private:
    std::shared_ptr<PortalRemoteDesktop> portal_;
};

} // namespace

std::shared_ptr<PortalRemoteDesktop> PlatformServices::remoteDesktop()
{
    // Never destroyed: the session lasts as long as the process, and the portal ends it when the process
    // leaves the bus. Main thread.
    static auto* portal = new std::optional<std::shared_ptr<PortalRemoteDesktop>>();
    if (portal->has_value())
        return **portal;
    if (!waylandDesktopProcess() || !QDBusConnection::sessionBus().isConnected())
        *portal = nullptr;
    else if (!WaylandSession::isLive())
        return nullptr; // whether the compositor types itself is known once it has answered
    else if (Accessibility::waylandAccess(WaylandSession::offers()) != Accessibility::Access::wayland)
        *portal = nullptr; // the compositor types itself
    else
        *portal = std::make_shared<PortalRemoteDesktop>();
    return **portal;
}

std::shared_ptr<WaylandToplevels> PlatformServices::waylandToplevels()
{
    if (!waylandDesktopProcess())
        return nullptr;
    return WaylandToplevels::shared();
}

std::unique_ptr<HotKeys> PlatformServices::hotKeys()
{
    // In a Wayland session an X grab through XWayland only sees keys pressed over X windows: the
    // desktop binds the shortcut through its portal, or its own settings must.
    if (Accessibility::isWaylandSession()) {
        if (QDBusConnection::sessionBus().isConnected())
            return std::make_unique<PortalGlobalShortcuts>(QDBusConnection::sessionBus(), std::make_shared<UserDefaults>());
        return std::make_unique<UnavailableHotKeys>(HotKeyBinding::Route::none);
    }
    if (auto x11 = X11HotKeys::create())
        return x11;
    return std::make_unique<UnavailableHotKeys>();
}

std::unique_ptr<WindowFocus> PlatformServices::windowFocus()
{
    // A compositor that lists its windows tells and activates the one to paste into. KWin and GNOME
    // never list them, and the paste goes to the window the keyboard returns to, as below.
    std::shared_ptr<WaylandToplevels> toplevels = waylandToplevels();
    if (toplevels && WaylandSession::offers().foreignToplevels)
        return std::make_unique<WaylandWindowFocus>(std::move(toplevels), xwaylandFocus());
    std::unique_ptr<WindowFocus> x11;
    if (xcb_connection_t* c = XcbSession::connection())
        x11 = std::make_unique<X11WindowFocus>(c);
    else
        x11 = std::make_unique<NoWindowFocus>();
    if (!waylandDesktopProcess())
        return x11;
    // Elsewhere X11 sees no Wayland-native window: the paste goes to the one the compositor returns the
    // keyboard to.
    auto returned = std::make_unique<WaylandReturnFocus>(std::move(x11), nullptr, KWinActiveWindow::shared());
    // A compositor that has not answered yet (slow at login) may list them once it does.
    if (toplevels && !WaylandConnectionKeeper::shared().status().up)
        return std::make_unique<ConnectingWindowFocus>(std::make_unique<WaylandWindowFocus>(std::move(toplevels), xwaylandFocus()),
            std::move(returned), [] { return WaylandSession::offers().foreignToplevels; });
    return returned;
}

std::unique_ptr<KeySynth> PlatformServices::keySynth()
{
    // XTest through XWayland would reach X11 windows only.
    // The compositor's keyboard is made on the connection that is up when a paste is typed.
    if (waylandDesktopProcess()) {
        return std::make_unique<ReconnectingKeySynth>([](std::shared_ptr<WaylandConnection> connection) -> std::unique_ptr<KeySynth> {
            if (auto wayland = WaylandKeySynth::create(std::move(connection)))
                return wayland;
            if (auto portal = remoteDesktop())
                return std::make_unique<PortalKeySynth>(std::move(portal));
            return std::make_unique<NoKeySynth>();
        });
    }
    if (xcb_connection_t* c = XcbSession::connection())
        return std::make_unique<XTestKeySynth>(c);
    return std::make_unique<NoKeySynth>();
}

std::unique_ptr<Accessibility> PlatformServices::accessibility()
{
    return std::make_unique<SystemAccessibility>([] { return remoteDesktop(); });
}

std::unique_ptr<Opener> PlatformServices::opener()
{
    return std::make_unique<GioOpener>();
}

std::unique_ptr<MemoryPressure> PlatformServices::memoryPressure()
{
    return std::make_unique<GioMemoryPressure>();
}

Paster::Services PlatformServices::pasterServices()
{
    return {accessibility(), windowFocus(), keySynth(), &Pasteboard::general(), MonotonicClock::mainLoop(),
        &DesktopEntryIndex::shared()};
}
