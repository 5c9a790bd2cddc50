/*
 * Puts into words how copying, pasting and the shortcut work on this desktop. desktopFacts and
 * current collect a Facts from the compositor, the portal, sway, KWin and the X server; describe,
 * missedCopies and connectionNotice then choose their texts from the facts handed to them and ask
 * nothing of the portal or the X server themselves. In a Wayland session a connection problem
 * comes before the compositor's offers: describe ends early with it, and missedCopies leaves it to
 * connectionNotice.
 */
#include "Platform/SessionSummary.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "Platform/Portal/PortalGlobalShortcuts.h"
#include "Platform/SummonHelp.h"
#include "Platform/Wayland/SwayIpc.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Platform/Wayland/WaylandKeySynth.h"
#include "Platform/X11/XcbSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace SessionSummary {

namespace {

// Asked of the portal itself: an interface answers for its properties only where it is offered.
std::optional<QVariant> portalProperty(const QString& interface, const QString& name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No session bus gives the same result as a portal without the interface, so callers treat
    // both as not offered.
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << interface << name;
    // Blocks the caller for at most 2000 ms. An error reply and a timeout both end as nullopt
    // below, so a portal that is merely slow looks like one that lacks the property.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Properties.Get returns its value wrapped in a D-Bus variant; the wrapping is taken off so
    // that callers can convert the value directly.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

bool offersShortcutsPortal()
{
    // The number itself does not matter here: that the property can be read at all shows that the
    // interface is offered.
    return portalProperty(QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("version")).has_value();
}

} // namespace

// The result doubles as a yes or no: 0 means that the portal cannot type, because the interface is
// missing or has no keyboard among its device types.
uint remoteDesktopVersion()
{
    const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
    const std::optional<QVariant> types = portalProperty(remoteDesktop, QStringLiteral("AvailableDeviceTypes"));
    // The device types are a set of bits, so a portal that offers a pointer besides the keyboard
    // passes, and one with a pointer alone does not.
    if (!types || !(types->toUInt() & PortalRemoteDesktop::keyboardDevice))
        return 0;
    // A portal that offers a keyboard but does not tell its version counts as version 1, because 0
    // would say that it cannot type.
    return portalProperty(remoteDesktop, QStringLiteral("version")).value_or(QVariant(1u)).toUInt();
}

// Joins what the portal can do with what the user answered. An answer stored earlier counts only
// while the portal can type: allowed with version 0 gives wayland, and with version 1 it gives
// portalGranted.
Accessibility::Access portalAccess(uint version, PortalRemoteDesktop::Answer answer)
{
    if (version == 0)
        return Accessibility::Access::wayland;
    switch (answer) {
    case PortalRemoteDesktop::Answer::allowed: return Accessibility::Access::portalGranted;
    case PortalRemoteDesktop::Answer::refused: return Accessibility::Access::portalRefused;
    case PortalRemoteDesktop::Answer::failed: return Accessibility::Access::portalFailed;
    // No answer yet leaves the switch and becomes portal: typing is on offer, but the user has
    // still to allow it.
    case PortalRemoteDesktop::Answer::none: break;
    }
    return Accessibility::Access::portal;
}

namespace {

// A paste line that types: which keys go where, and when the earlier clipboard comes back.
QString typedPaste(const QString& how)
{
    return QStringLiteral("Ctrl+V typed through %1; Ctrl+Shift+V into terminals, nothing into xterm; the earlier "
                          "clipboard comes back once the window has finished reading the item, or after a few seconds "
                          "when it never reads it; an image the window did not take stays on the clipboard").arg(how);
}

// Called only for a version above 0. Of the four answers just allowed describes typing; the other
// three say copy only and name the setting where the user can have it asked.
QString portalPaste(const Facts& facts)
{
    const QString portal = QStringLiteral("the desktop portal (org.freedesktop.portal.RemoteDesktop)");
    const QString allow = QStringLiteral("Settings > General > Paste automatically > Allow…");
    switch (facts.remoteDesktopAnswer) {
    case PortalRemoteDesktop::Answer::allowed:
        // Permissions that outlast a session came with version 2 of the interface, so below that
        // the text says that the user is asked at each start.
        return facts.remoteDesktopVersion >= 2
            ? typedPaste(QStringLiteral("%1: allowed by the user, kept by the portal").arg(portal))
            : typedPaste(QStringLiteral("%1: allowed by the user, asked again at each start (this portal keeps no "
                                        "permission)").arg(portal));
    case PortalRemoteDesktop::Answer::refused:
        return QStringLiteral("copy only: the user did not allow typing through %1 (%2 asks again)").arg(portal, allow);
    case PortalRemoteDesktop::Answer::failed:
        // All three texts go in with a single arg call: a percent sign and digit inside the
        // failure text would be taken for a placeholder by a later one.
        return QStringLiteral("copy only: typing through %1 failed: %2 (%3 tries again)")
            .arg(portal, facts.remoteDesktopFailure.isEmpty() ? QStringLiteral("the desktop could not start it")
                                                              : facts.remoteDesktopFailure, allow);
    case PortalRemoteDesktop::Answer::none:
        break;
    }
    return QStringLiteral("copy only until the user allows typing through %1: %2").arg(portal, allow);
}

// The first way that fits is the one described: the compositor's own means, then the portal, then
// the reason why items are only copied.
QString waylandPaste(const Facts& facts)
{
    // The keymap the virtual keyboard types with is a fixed text of Tavrix's own, which always compiles.
    const std::optional<WaylandKeySynth::Kind> kind = WaylandKeySynth::kindFor(facts.offers, true);
    if (kind == WaylandKeySynth::Kind::virtualKeyboard)
        return typedPaste(QStringLiteral("the compositor's virtual keyboard (zwp_virtual_keyboard_manager_v1)"));
    if (kind == WaylandKeySynth::Kind::kdeFakeInput)
        return typedPaste(QStringLiteral("KWin's fake input (org_kde_kwin_fake_input)"));
    if (facts.remoteDesktopVersion > 0)
        return portalPaste(facts);
    // This hint comes after the portal's check, so it appears on KWin only when neither fake input
    // nor the portal can type.
    if (facts.compositor == QLatin1String("kwin_wayland"))
        return QStringLiteral("copy only: KWin lets Tavrix type only when it runs as installed, from the desktop entry "
                              "that asks for org_kde_kwin_fake_input");
    return QStringLiteral("copy only: this desktop lets no program type into other windows");
}

// GNOME's compositor hands every Wayland selection to XWayland, where Tavrix reads it.
bool handsClipboardToXWayland(const QString& compositor)
{
    return compositor == QLatin1String("mutter") || compositor == QLatin1String("gnome-shell");
}

} // namespace

// An empty result means that there is nothing to report: this is no Wayland session, or its
// connection is live.
QString currentConnectionProblem()
{
    if (!WaylandSession::isSession() || WaylandSession::isLive())
        return {};
    const QString problem = WaylandConnectionKeeper::shared().status().problem;
    // The keeper may have no problem to name while the connection is still missing. A text is
    // given even then, because callers take an empty one for a working connection.
    return problem.isEmpty() ? QStringLiteral("the compositor has not answered yet") : problem;
}

bool currentlyConnecting()
{
    // False also for a session that is not connected and has no attempt under way;
    // connectionNotice then chooses the text that says so.
    return WaylandSession::isSession() && WaylandConnectionKeeper::shared().status().connecting
        && !WaylandSession::isLive();
}

// The part of the facts that needs neither the portal nor an X connection; current adds those to
// it.
Facts desktopFacts()
{
    Facts facts;
    facts.wayland = WaylandSession::isSession();
    facts.connectionProblem = currentConnectionProblem();
    facts.compositor = WaylandSession::compositorName();
    facts.offers = WaylandSession::offers();
    return facts;
}

// Can take seconds, as up to three portal properties are read one after another, each with its own
// limit of two seconds: the shortcuts' version, the device types and the typing version. A caller
// that must not stall needs desktopFacts instead.
Facts current()
{
    Facts facts = desktopFacts();
    // Outside a Wayland session describe reads just the two X facts filled in at the end, so the
    // portal, KWin and sway are left alone.
    if (facts.wayland) {
        facts.shortcutsPortal = offersShortcutsPortal();
        facts.remoteDesktopVersion = remoteDesktopVersion();
        facts.remoteDesktopAnswer = PortalRemoteDesktop::storedAnswer(UserDefaults());
        facts.remoteDesktopFailure = PortalRemoteDesktop::storedFailure(UserDefaults());
        facts.portalShortcut = PortalGlobalShortcuts::remembered(UserDefaults());
        // With a connection problem describe returns before it comes to the window in front, so a
        // probe would go unused.
        if (facts.compositor == QLatin1String("kwin_wayland") && facts.connectionProblem.isEmpty())
            facts.kwinActiveWindow = KWinActiveWindow::probe(QDBusConnection::sessionBus());
        // sway binds no shortcut for programs: the keys that show the panel are the ones its own
        // configuration binds to tavrix --open.
        const QString sway = SwayIpc::socketPath();
        // swayBindings has three outcomes that describe tells apart: unset when the configuration
        // was not read, empty when it was read without finding a binding, and filled otherwise.
        if (!facts.shortcutsPortal && facts.compositor == QLatin1String("sway") && !sway.isEmpty())
            if (const std::optional<QString> config = SwayIpc::configText(sway))
                facts.swayBindings = SwayBindings::openingThePanel(*config);
    }
    const XcbSession::PrivateConnection display = XcbSession::openPrivateConnection();
    if (display.connection) {
        facts.x11Display = true;
        // This data belongs to the connection, so the answer is copied into xtest before the
        // disconnect frees it.
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(display.connection, &xcb_test_id);
        facts.xtest = xtest && xtest->present;
        xcb_disconnect(display.connection);
    }
    return facts;
}

// Works in a fixed order: a session without Wayland is finished first, then the shortcut is
// settled, then a connection problem ends the rest, and capture, paste and source come last
// because they depend on the compositor's offers. Later steps overwrite or extend texts set by
// earlier ones, so moving a step can change the result.
Summary describe(const Facts& facts)
{
    Summary summary;
    // Here the X display decides nearly everything. Without XTEST only pasting suffers: captures
    // and the shortcut still count as working.
    if (!facts.wayland) {
        summary.session = facts.x11Display ? QStringLiteral("X11") : QStringLiteral("no display");
        summary.hasDisplay = facts.x11Display;
        summary.capture = facts.x11Display ? QStringLiteral("every copy, from the X11 clipboard")
                                           : QStringLiteral("none: no display to watch");
        summary.capturesEveryCopy = facts.x11Display;
        summary.summon = facts.x11Display ? QStringLiteral("the shortcut, grabbed from the X server")
                                          : QStringLiteral("tavrix --open only");
        summary.shortcutWorks = facts.x11Display;
        if (!facts.x11Display)
            summary.paste = QStringLiteral("copy only: no display to type into");
        else
            summary.paste = facts.xtest ? typedPaste(QStringLiteral("XTEST"))
                                        : QStringLiteral("copy only: the X server cannot type (no XTEST)");
        summary.source = facts.x11Display
            ? QStringLiteral("the active window's application, or the program that holds the clipboard")
            : QString();
        return summary;
    }
    summary.hasDisplay = true;
    summary.session = facts.compositor.isEmpty() ? QStringLiteral("Wayland")
                                                 : QStringLiteral("Wayland (%1)").arg(facts.compositor);
    // A first text for both cases; the branches below replace it or add to it once more is known
    // about the binding.
    summary.summon = facts.shortcutsPortal
        ? QStringLiteral("the shortcut, bound by the desktop through its portal (org.freedesktop.portal.GlobalShortcuts)")
        : QStringLiteral("no program can bind a shortcut here: have the desktop's own shortcut run tavrix --open");
    summary.shortcutWorks = facts.shortcutsPortal;
    if (facts.shortcutsPortal) {
        using State = HotKeyBinding::State;
        const HotKeyBinding& shortcut = facts.portalShortcut;
        // Stays null for states that are no failure, such as asking or idle, and these keep the
        // general text above.
        const char* why = shortcut.state == State::refused ? "the desktop did not set it"
            : shortcut.state == State::unset                ? "the desktop left it without keys"
            : shortcut.state == State::removed              ? "it was removed in the desktop's settings"
                                                            : nullptr;
        if (why) {
            // That the portal is there was enough above, but a shortcut that was refused, removed
            // or left without keys does not work, so this is taken back.
            summary.shortcutWorks = false;
            summary.summon = QStringLiteral("no shortcut yet: the desktop's portal (org.freedesktop.portal.GlobalShortcuts) "
                                            "was asked, but %1; give “%2” keys in the desktop's shortcut "
                                            "settings, or have one run tavrix --open").arg(QString::fromLatin1(why), SummonHelp::shortcutName());
        } else if (shortcut.state == State::bound && !shortcut.trigger.isEmpty()) {
            // Reached only when the desktop has named the trigger; a bound shortcut with an empty
            // trigger keeps the general text.
            summary.summon = QStringLiteral("the shortcut %1, bound by the desktop through its portal "
                                            "(org.freedesktop.portal.GlobalShortcuts)").arg(shortcut.trigger);
        }
    } else if (facts.swayBindings && !facts.swayBindings->empty()) {
        QStringList keys;
        QStringList lines;
        for (const SwayBindings::Binding& binding : *facts.swayBindings) {
            keys << binding.keys;
            lines << binding.line;
        }
        // Two bindings with the keys A and B read as A or B, followed by both configuration lines
        // in brackets, separated by a semicolon.
        summary.summon = QStringLiteral("%1, bound in sway's configuration (%2)")
                             .arg(keys.join(QLatin1String(" or ")), lines.join(QLatin1String("; ")));
        summary.shortcut = keys.join(QLatin1String(" or "));
        // False until here, since it followed the missing portal; a binding in sway's own
        // configuration works without one.
        summary.shortcutWorks = true;
    } else {
        // A ready line for the compositor's own configuration. When sway's file was read and holds
        // no binding, the whole text is replaced; elsewhere the line is appended to the general
        // hint, and an empty line adds nothing.
        const QString line = SummonHelp::configLine(facts.compositor, 9, ModifierKey::Super | ModifierKey::Shift);
        if (facts.swayBindings)
            summary.summon = QStringLiteral("no shortcut yet: no binding in sway's configuration runs %1 (the files "
                                            "it includes are not read); add one there: %2")
                                 .arg(SummonHelp::openCommand(), line);
        else if (!line.isEmpty())
            summary.summon += QStringLiteral(" (%1: %2)").arg(facts.compositor, line);
    }
    // Without a connection the offers say nothing about what the compositor can do, so the checks
    // below are skipped and the three texts say that it is not up. The shortcut's text stands, as
    // it does not depend on the offers.
    if (!facts.connectionProblem.isEmpty()) {
        summary.session += QStringLiteral(", not connected yet");
        summary.capture = QStringLiteral("copies made in Wayland windows are not recorded yet (%1); Tavrix keeps "
                                         "trying").arg(facts.connectionProblem);
        summary.paste = QStringLiteral("copy only until the connection is up (%1)").arg(facts.connectionProblem);
        summary.source = QStringLiteral("told for X11 windows only until the connection is up");
        return summary;
    }
    // Data control comes before the way through XWayland, so a compositor with both is described
    // by the former. If it offers both protocols, the ext one is named.
    if (facts.offers.dataControl()) {
        summary.capture = QStringLiteral("every copy, through the compositor's data control (%1)")
                              .arg(facts.offers.extDataControl ? QStringLiteral("ext_data_control_manager_v1")
                                                               : QStringLiteral("zwlr_data_control_manager_v1"));
        summary.capturesEveryCopy = true;
    } else if (handsClipboardToXWayland(facts.compositor)) {
        summary.capture = QStringLiteral("every copy, Wayland windows' included (text, images, files), read through "
                                         "XWayland, to which mutter hands the clipboard");
        summary.capturesEveryCopy = true;
    } else {
        summary.capture = QStringLiteral("copies made in X11 windows only; copies made in Wayland windows are "
                                         "missed (this compositor offers no data control)");
    }
    summary.paste = waylandPaste(facts);
    // A Wayland copy does not name the program that made it: the window in front stands for it.
    summary.source = facts.offers.foreignToplevels
        ? QStringLiteral("the application in front, from the compositor's list of windows "
                         "(zwlr_foreign_toplevel_manager_v1)")
        : QStringLiteral("told for X11 windows only: this desktop does not tell which Wayland app copied");
    // KWin's scripting stands in only where the compositor offers no list of windows. The state
    // absent leaves the text above as it is.
    if (!facts.offers.foreignToplevels && facts.kwinActiveWindow
        && facts.kwinActiveWindow->state != KWinActiveWindow::State::absent) {
        summary.source = facts.kwinActiveWindow->state == KWinActiveWindow::State::reporting
            ? QStringLiteral("the window in front: from KWin's scripting (org.kde.KWin /Scripting)")
            : QStringLiteral("told for X11 windows only: KWin's scripting did not tell the window in front (%1)")
                  .arg(facts.kwinActiveWindow->problem);
    }
    return summary;
}

// Needs an empty connectionProblem, while connectionNotice needs one that is set, so the same
// facts never give both messages.
std::optional<QString> missedCopies(const Facts& facts)
{
    if (!facts.wayland || !facts.connectionProblem.isEmpty() || facts.offers.dataControl()
        || handsClipboardToXWayland(facts.compositor))
        return std::nullopt;
    return QStringLiteral("This desktop shows Tavrix only what is copied in X11 windows: copies made in Wayland "
                          "windows are not recorded.");
}

// Only the settled outcomes make a note: while the script is starting nothing can be said yet, and
// absent has nothing to tell.
std::optional<QString> frontWindowNote(const std::optional<KWinActiveWindow::Status>& kwin)
{
    if (!kwin)
        return std::nullopt;
    switch (kwin->state) {
    case KWinActiveWindow::State::reporting:
        return QStringLiteral("KWin tells Tavrix which window is in front, through its scripting.");
    case KWinActiveWindow::State::unavailable:
        return QStringLiteral("KWin's scripting did not tell Tavrix which window is in front: %1.").arg(kwin->problem);
    case KWinActiveWindow::State::starting:
    case KWinActiveWindow::State::absent:
        break;
    }
    return std::nullopt;
}

std::optional<QString> currentFrontWindowNote()
{
    // The shared pointer is held until the status has been read, so the object cannot be destroyed
    // in between; without an object there is no note.
    const std::shared_ptr<KWinActiveWindow> kwin = KWinActiveWindow::shared();
    return frontWindowNote(kwin ? std::optional<KWinActiveWindow::Status>(kwin->status()) : std::nullopt);
}

std::optional<QString> connectionNotice(const Facts& facts)
{
    if (!facts.wayland || facts.connectionProblem.isEmpty())
        return std::nullopt;
    // Both texts carry the problem; this flag only chooses whether an attempt is said to be under
    // way or Tavrix is said to keep trying.
    if (facts.connecting)
        return QStringLiteral("Connecting to the desktop: %1. Meanwhile copies are read through XWayland, which sees "
                              "a copy made in a Wayland window only when the compositor hands it over (KWin does "
                              "while an X11 window is in front), and choosing an item only copies it. What is on "
                              "the clipboard when the connection is up is recorded.")
            .arg(facts.connectionProblem);
    return QStringLiteral("Tavrix isn't connected to this Wayland desktop yet (%1), so copies made in Wayland "
                          "windows aren't recorded and choosing an item only copies it. It keeps trying.")
        .arg(facts.connectionProblem);
}

std::optional<QString> currentConnectionNotice()
{
    // Only the three fields that connectionNotice reads are filled, which spares the portal calls
    // and the X connection that current would make.
    Facts facts;
    facts.wayland = WaylandSession::isSession();
    facts.connectionProblem = currentConnectionProblem();
    facts.connecting = currentlyConnecting();
    return connectionNotice(facts);
}

} // namespace SessionSummary
