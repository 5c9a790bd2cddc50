#include <gtest/gtest.h>

#include "Platform/SessionSummary.h"

namespace {

struct Says {
    const char* label;
    SessionSummary::Facts facts;
    const char* text;
};

// Each case's summary says its text in the part that `part` names.
void expectEachSays(std::initializer_list<Says> cases, QString SessionSummary::Summary::*part)
{
    for (const Says& c : cases) {
        const QString said = SessionSummary::describe(c.facts).*part;
        EXPECT_TRUE(said.contains(c.text)) << c.label << ": " << said.toStdString();
    }
}

} // namespace

// What a report says of each kind of session: the session's name, and which copies are missed where the
// compositor keeps them from other programs.
TEST(SessionSummary, DescribesEachKindOfSession)
{
    WaylandSession::Offers wlroots;
    wlroots.wlrDataControl = true;
    wlroots.virtualKeyboard = true;
    wlroots.foreignToplevels = true;
    WaylandSession::Offers newer = wlroots;
    newer.extDataControl = true;
    WaylandSession::Offers gnome;
    WaylandSession::Offers kwin;
    kwin.wlrDataControl = true;
    kwin.plasmaWindows = true;
    WaylandSession::Offers kwinTyping = kwin;
    kwinTyping.kdeFakeInput = true;
    WaylandSession::Offers noKeyboard = wlroots;
    noKeyboard.virtualKeyboard = false;
    const struct {
        const char* label;
        SessionSummary::Facts facts;
        const char* session;
        bool everyCopy;
        const char* captureSays;
        const char* pasteSays;
    } cases[] = {
        {"X11", {false, {}, {}, true, true}, "X11", true, "X11 clipboard", "XTEST"},
        {"X11 without XTEST", {false, {}, {}, true, false}, "X11", true, "X11 clipboard", "no XTEST"},
        {"no display", {false, {}, {}, false, false}, "no display", false, "no display", "copy only"},
        {"sway", {true, "sway", wlroots, true, true}, "Wayland (sway)", true, "zwlr_data_control_manager_v1",
            "Ctrl+V typed through the compositor's virtual keyboard (zwp_virtual_keyboard_manager_v1)"},
        {"newer wlroots", {true, "labwc", newer, true, true}, "Wayland (labwc)", true, "ext_data_control_manager_v1",
            "virtual keyboard"},
        {"wlroots without a virtual keyboard", {true, "labwc", noKeyboard, true, true}, "Wayland (labwc)", true,
            "zwlr_data_control_manager_v1", "copy only: this desktop lets no program type"},
        {"KWin, installed", {true, "kwin_wayland", kwinTyping, true, true}, "Wayland (kwin_wayland)", true,
            "zwlr_data_control_manager_v1", "Ctrl+V typed through KWin's fake input (org_kde_kwin_fake_input)"},
        {"KWin, not as installed", {true, "kwin_wayland", kwin, true, true}, "Wayland (kwin_wayland)", true,
            "zwlr_data_control_manager_v1", "copy only: KWin lets Tavrix type only when it runs as installed"},
        {"GNOME", {true, "gnome-shell", gnome, true, true}, "Wayland (gnome-shell)", true,
            "Wayland windows' included (text, images, files), read through XWayland", "copy only"},
        {"mutter", {true, "mutter", gnome, true, true}, "Wayland (mutter)", true, "read through XWayland", "copy only"},
        {"another compositor without data control", {true, "weston", gnome, true, true}, "Wayland (weston)", false,
            "copies made in Wayland windows are missed", "copy only"},
        {"unknown compositor", {true, "", gnome, false, false}, "Wayland", false, "X11 windows only", "copy only"},
        {"KWin, not connected yet", {true, "", {}, true, true, true, 0, PortalRemoteDesktop::Answer::none, "the compositor did not answer within 30 s"},
            "Wayland, not connected yet", false, "not recorded yet (the compositor did not answer within 30 s)",
            "copy only until the connection is up"},
    };
    for (const auto& c : cases) {
        const SessionSummary::Summary summary = SessionSummary::describe(c.facts);
        EXPECT_EQ(summary.session, c.session) << c.label;
        EXPECT_EQ(summary.capturesEveryCopy, c.everyCopy) << c.label;
        EXPECT_TRUE(summary.capture.contains(c.captureSays)) << c.label << ": " << summary.capture.toStdString();
        EXPECT_TRUE(summary.paste.contains(c.pasteSays)) << c.label << ": " << summary.paste.toStdString();
        // Where it types, it says which keys each window gets and when the earlier clipboard comes back.
        if (summary.paste.contains("typed through")) {
            EXPECT_TRUE(summary.paste.contains("Ctrl+Shift+V into terminals, nothing into xterm; the earlier clipboard "
                                               "comes back once the window has finished reading the item, or after a "
                                               "few seconds when it never reads it; an image the window did not take "
                                               "stays on the clipboard"))
                << c.label << ": " << summary.paste.toStdString();
        }
        EXPECT_FALSE(summary.summon.isEmpty()) << c.label;
    }
}

// Outside a Wayland session (the unit tests' offscreen platform, WAYLAND_DISPLAY unset or naming no
// compositor) nothing is offered and no connection is kept.
TEST(SessionSummary, NoCompositorMeansNoWaylandSession)
{
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "run inside a Wayland session";
    EXPECT_FALSE(WaylandSession::isLive());
    EXPECT_TRUE(WaylandSession::compositorName().isEmpty());
    EXPECT_FALSE(WaylandSession::offers().dataControl());
}

// How the panel is summoned on a Wayland desktop: through the portal where it offers global shortcuts,
// else by the desktop's own shortcut settings, with the line for the compositor where it is known.
TEST(SessionSummary, SaysHowTheShortcutIsBoundOnAWaylandDesktop)
{
    WaylandSession::Offers wlroots;
    wlroots.wlrDataControl = true;
    expectEachSays({
        {"KDE with the portal", {true, "kwin_wayland", wlroots, true, true, true}, "org.freedesktop.portal.GlobalShortcuts"},
        {"sway", {true, "sway", wlroots, true, true, false}, "(sway: bindsym $mod+Shift+v exec tavrix --open)"},
        {"another compositor", {true, "labwc", wlroots, true, true, false}, "have the desktop's own shortcut run tavrix --open"},
    }, &SessionSummary::Summary::summon);
}

// On sway the keys that summon are the ones its configuration binds to tavrix --open, as sway answered
// over its socket; where it binds none the report says so and gives the line; unasked, as before.
TEST(SessionSummary, SaysWhichKeysSwaysConfigurationBinds)
{
    using Bindings = std::vector<SwayBindings::Binding>;
    const struct {
        const char* label;
        std::optional<Bindings> bindings;
        const char* says;
        bool works;
        const char* shortcut;
    } cases[] = {
        {"one binding", Bindings{{"Super+V", "bindsym $mod+v exec tavrix --open"}},
            "Super+V, bound in sway's configuration (bindsym $mod+v exec tavrix --open)", true, "Super+V"},
        {"two", Bindings{{"Super+V", "bindsym Mod4+v exec tavrix --open"}, {"Ctrl+Alt+H", "bindsym Ctrl+Alt+h exec tavrix --open"}},
            "Super+V or Ctrl+Alt+H, bound in sway's configuration (bindsym Mod4+v exec tavrix --open; bindsym Ctrl+Alt+h "
            "exec tavrix --open)", true, "Super+V or Ctrl+Alt+H"},
        {"none", Bindings{}, "no shortcut yet: no binding in sway's configuration runs tavrix --open (the files it "
            "includes are not read); add one there: bindsym $mod+Shift+v exec tavrix --open", false, ""},
        {"sway did not answer", std::nullopt, "(sway: bindsym $mod+Shift+v exec tavrix --open)", false, ""},
    };
    for (const auto& c : cases) {
        SessionSummary::Facts facts;
        facts.wayland = facts.x11Display = true;
        facts.compositor = "sway";
        facts.offers.wlrDataControl = true;
        facts.swayBindings = c.bindings;
        const SessionSummary::Summary summary = SessionSummary::describe(facts);
        EXPECT_TRUE(summary.summon.contains(c.says)) << c.label << ": " << summary.summon.toStdString();
        EXPECT_EQ(summary.shortcutWorks, c.works) << c.label;
        EXPECT_EQ(summary.shortcut, c.shortcut) << c.label;
    }
}

// What the desktop made of the shortcut, as the running Tavrix kept it: only one it gave keys to summons
// the panel (KDE's portal answers 0 with an empty list and binds nothing).
TEST(SessionSummary, SaysWhatTheDesktopMadeOfTheShortcut)
{
    using State = HotKeyBinding::State;
    const struct {
        const char* name;
        HotKeyBinding shortcut;
        const char* says;
        bool works;
    } cases[] = {
        {"never told", {HotKeyBinding::Route::desktop, State::idle, {}}, "the shortcut, bound by the desktop", true},
        {"bound", {HotKeyBinding::Route::desktop, State::bound, "Meta+Shift+V"}, "the shortcut Meta+Shift+V, bound", true},
        {"no keys", {HotKeyBinding::Route::desktop, State::unset, {}},
            "but the desktop left it without keys; give “Open Tavrix” keys in the desktop's shortcut settings", false},
        {"refused", {HotKeyBinding::Route::desktop, State::refused, {}}, "but the desktop did not set it", false},
        {"removed", {HotKeyBinding::Route::desktop, State::removed, {}}, "but it was removed in the desktop's settings", false},
    };
    for (const auto& c : cases) {
        SessionSummary::Facts facts;
        facts.wayland = facts.x11Display = facts.shortcutsPortal = true;
        facts.compositor = "kwin_wayland";
        facts.portalShortcut = c.shortcut;
        const SessionSummary::Summary summary = SessionSummary::describe(facts);
        EXPECT_TRUE(summary.summon.contains(c.says)) << c.name << ": " << summary.summon.toStdString();
        EXPECT_EQ(summary.shortcutWorks, c.works) << c.name;
    }
}

// Where a copy's application comes from: the X11 window manager, a Wayland compositor's list of windows,
// KWin's scripting, or, where the compositor keeps that list to itself (GNOME; KWin grants its own only on
// request, and its scripting may be off), only from X11 windows.
TEST(SessionSummary, SaysHowTheApplicationThatCopiedIsTold)
{
    WaylandSession::Offers wlroots;
    wlroots.wlrDataControl = true;
    wlroots.foreignToplevels = true;
    WaylandSession::Offers kde;
    kde.wlrDataControl = true;
    const auto onKWin = [&](KWinActiveWindow::State state, const QString& problem) {
        SessionSummary::Facts facts{true, "kwin_wayland", kde, true, true};
        facts.kwinActiveWindow = KWinActiveWindow::Status{state, problem};
        return facts;
    };
    expectEachSays({
        {"X11", {false, {}, {}, true, true}, "the active window's application"},
        {"sway", {true, "sway", wlroots, true, true}, "compositor's list of windows (zwlr_foreign_toplevel_manager_v1)"},
        {"KDE", {true, "kwin_wayland", kde, true, true}, "X11 windows only"},
        {"KDE, its scripting reporting", onKWin(KWinActiveWindow::State::reporting, {}),
            "the window in front: from KWin's scripting (org.kde.KWin /Scripting)"},
        {"KDE, its scripting off", onKWin(KWinActiveWindow::State::unavailable, "KWin offers no scripting here (No such object path)"),
            "told for X11 windows only: KWin's scripting did not tell the window in front (KWin offers no scripting here"},
        {"GNOME", {true, "gnome-shell", {}, true, true}, "does not tell which Wayland app copied"},
    }, &SessionSummary::Summary::source);

    // Settings says the same beside the list of apps never captured from; nothing where KWin was not asked.
    EXPECT_EQ(SessionSummary::frontWindowNote(KWinActiveWindow::Status{KWinActiveWindow::State::reporting, {}}),
        "KWin tells Tavrix which window is in front, through its scripting.");
    EXPECT_EQ(SessionSummary::frontWindowNote(KWinActiveWindow::Status{KWinActiveWindow::State::unavailable, "no answer"}),
        "KWin's scripting did not tell Tavrix which window is in front: no answer.");
    EXPECT_EQ(SessionSummary::frontWindowNote(KWinActiveWindow::Status{KWinActiveWindow::State::absent, "KWin is not on the session bus"}),
        std::nullopt);
    EXPECT_EQ(SessionSummary::frontWindowNote(std::nullopt), std::nullopt);
}

// Typing where the compositor types for nobody (GNOME): through the portal's remote desktop, once the
// user allows it, and what the doctor then says.
TEST(SessionSummary, SaysWhetherTheUserLetsTavrixTypeThroughThePortal)
{
    using Answer = PortalRemoteDesktop::Answer;
    const WaylandSession::Offers gnome;
    expectEachSays({
        {"never asked", {true, "gnome-shell", gnome, true, true, true, 2, Answer::none},
            "copy only until the user allows typing through the desktop portal (org.freedesktop.portal.RemoteDesktop)"},
        {"allowed and kept", {true, "gnome-shell", gnome, true, true, true, 2, Answer::allowed},
            "Ctrl+V typed through the desktop portal (org.freedesktop.portal.RemoteDesktop): allowed by the user, kept"},
        {"allowed, a portal that keeps nothing", {true, "gnome-shell", gnome, true, true, true, 1, Answer::allowed},
            "asked again at each start"},
        {"refused", {true, "gnome-shell", gnome, true, true, true, 2, Answer::refused},
            "copy only: the user did not allow typing"},
        {"the backend failed", {true, "gnome-shell", gnome, true, true, true, 1, Answer::failed, {}, {},
                                   "the desktop could not start the session"},
            "copy only: typing through the desktop portal (org.freedesktop.portal.RemoteDesktop) failed: the desktop "
            "could not start the session"},
        {"no remote desktop", {true, "gnome-shell", gnome, true, true, true, 0, Answer::allowed},
            "copy only: this desktop lets no program type"},
    }, &SessionSummary::Summary::paste);
}

// The doctor's paste line where the compositor types for nobody: what the user answered the portal.
TEST(SessionSummary, ThePortalsAnswerIsThePastePermission)
{
    using Access = Accessibility::Access;
    using Answer = PortalRemoteDesktop::Answer;
    const struct {
        uint version;
        Answer answer;
        Access access;
    } cases[] = {
        {0, Answer::allowed, Access::wayland},
        {2, Answer::none, Access::portal},
        {2, Answer::allowed, Access::portalGranted},
        {1, Answer::allowed, Access::portalGranted},
        {2, Answer::refused, Access::portalRefused},
        {1, Answer::failed, Access::portalFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionSummary::portalAccess(c.version, c.answer), c.access) << c.version << " " << int(c.answer);
}

// While Tavrix's connection to the compositor is down, Settings and the status menu say what does not work
// and why; once it is up, or outside a Wayland session, nothing.
TEST(SessionSummary, SaysWhatDoesNotWorkWhileTheConnectionIsDown)
{
    WaylandSession::Offers kwin;
    kwin.wlrDataControl = true;
    const SessionSummary::Facts down{true, "", {}, true, true, true, 0, PortalRemoteDesktop::Answer::none, "the compositor did not answer within 30 s"};
    const std::optional<QString> notice = SessionSummary::connectionNotice(down);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->contains("the compositor did not answer within 30 s")) << notice->toStdString();
    EXPECT_TRUE(notice->contains("copies made in Wayland windows aren't recorded")) << notice->toStdString();
    EXPECT_TRUE(notice->contains("only copies it")) << notice->toStdString();
    EXPECT_FALSE(SessionSummary::missedCopies(down));
    EXPECT_FALSE(SessionSummary::connectionNotice({true, "kwin_wayland", kwin, true, true, true}));
    EXPECT_FALSE(SessionSummary::connectionNotice({false, {}, {}, true, true}));
}

// While the compositor has not answered the open connection yet, Settings says Tavrix is connecting, and
// what works meanwhile.
TEST(SessionSummary, SaysItIsConnectingWhileTheCompositorHasNotAnsweredYet)
{
    SessionSummary::Facts connecting{true, "", {}, true, true, true, 0, PortalRemoteDesktop::Answer::none,
        "the compositor has not answered yet"};
    connecting.connecting = true;
    const std::optional<QString> notice = SessionSummary::connectionNotice(connecting);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->startsWith("Connecting to the desktop: the compositor has not answered yet.")) << notice->toStdString();
    EXPECT_TRUE(notice->contains("read through XWayland")) << notice->toStdString();
    EXPECT_TRUE(notice->contains("only copies it")) << notice->toStdString();
}
