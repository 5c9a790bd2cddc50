#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/HotKeys.h"
#include "Platform/Wayland/KWinActiveWindow.h"
#include "Platform/Portal/PortalRemoteDesktop.h"
#include "Platform/Wayland/SwayBindings.h"
#include "Platform/Wayland/WaylandSession.h"

// How capture, summon and paste work in the desktop session Tavrix runs in, in words for reports
// (`--doctor`) and settings. Made from plain facts, so every kind of session can be described in a test.
namespace SessionSummary {

struct Facts {
    bool wayland = false;     // a Wayland session (WAYLAND_DISPLAY, or XDG_SESSION_TYPE=wayland)
    QString compositor;       // its program name, when known
    WaylandSession::Offers offers;
    bool x11Display = false;  // an X server (XWayland in a Wayland session) answers
    bool xtest = false;       // it has the XTEST extension
    bool shortcutsPortal = false; // the desktop portal offers global shortcuts (org.freedesktop.portal.GlobalShortcuts)
    // The version of the portal's RemoteDesktop where it offers a keyboard (0: it does not), and what
    // the user answered when asked to let Tavrix type through it.
    uint remoteDesktopVersion = 0;
    PortalRemoteDesktop::Answer remoteDesktopAnswer = PortalRemoteDesktop::Answer::none;
    QString connectionProblem;    // in a Wayland session: why Tavrix's connection to the compositor is down; empty while up
    // What the desktop last made of the shortcut proposed through its portal, as the running Tavrix kept
    // it; idle when never told.
    HotKeyBinding portalShortcut{HotKeyBinding::Route::desktop, HotKeyBinding::State::idle, {}};
    QString remoteDesktopFailure; // what failed, where the remote desktop's answer is `failed`
    // On KWin: whether its scripting reported the window in front, or why not; none where not asked.
    std::optional<KWinActiveWindow::Status> kwinActiveWindow;
    // On sway without the portal's shortcuts: the bindings of its configuration that show the panel, as
    // sway answered over its socket; none where it was not asked or did not answer.
    std::optional<std::vector<SwayBindings::Binding>> swayBindings;
    bool connecting = false; // the connection is open and the compositor has not answered it yet
};

struct Summary {
    QString session; // "X11", "Wayland (sway)", "no display"
    QString capture;
    QString summon;
    QString paste;
    bool capturesEveryCopy = false; // false where copies made in some windows are missed
    QString source; // how the application a copy came from is told; empty with no display
    bool hasDisplay = false;    // there is a desktop to capture from and paste into
    bool shortcutWorks = false; // a shortcut can summon the panel without the user binding one themselves
    QString shortcut; // the keys that summon where the desktop's own configuration binds them; empty: Tavrix's
};

// The facts of this process's session, asked over connections of their own: the desktop portal's answers
// among them, which a slow portal can hold up for seconds. Not for the main thread of the application.
Facts current();
// What this process already knows of its session (the Wayland session, its compositor and offers, the
// connection's problem), asking nobody: cheap on any thread.
Facts desktopFacts();
// The version of the desktop portal's RemoteDesktop where it offers a keyboard; 0 where it does not.
uint remoteDesktopVersion();
// What a session whose compositor types for nobody allows, by the portal's version and the user's answer.
Accessibility::Access portalAccess(uint version, PortalRemoteDesktop::Answer answer);
Summary describe(const Facts& facts);
// What Settings says where a Wayland compositor keeps other programs' copies from Tavrix (it offers no
// data control, as GNOME's does not); none where every copy is seen.
std::optional<QString> missedCopies(const Facts& facts);
// What Settings says of how the window in front is told, where KWin's scripting was asked (`kwin`): that
// it tells it, or why it does not; none elsewhere, and while the first answer is awaited.
std::optional<QString> frontWindowNote(const std::optional<KWinActiveWindow::Status>& kwin);
// The same for this process's watcher of KWin's active window.
std::optional<QString> currentFrontWindowNote();
// What Settings and the status menu say while Tavrix's connection to the Wayland compositor is down:
// what does not work until it is up, and why; none while it is up, and outside a Wayland session.
std::optional<QString> connectionNotice(const Facts& facts);
// The same for this process, as its connection stands now (cheap: asks nothing of the session).
std::optional<QString> currentConnectionNotice();
// Why this process's Wayland connection is down ("the compositor did not answer within 30 s"); empty while
// it is up, and outside a Wayland session.
QString currentConnectionProblem();
// True while this process's connection is open and the compositor has not answered it yet.
bool currentlyConnecting();

} // namespace SessionSummary
