#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <xcb/xcb.h>

#include "Platform/X11/X11Workspace.h"
#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"
#include "Support/X11TestWindow.h"
#include "Support/Xclip.h"

namespace {

void writeEntry(const QString& folder, const QString& file, const QString& body)
{
    QFile f(folder + "/" + file);
    QDir().mkpath(QFileInfo(f.fileName()).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\n" + body.toUtf8());
}

FrontmostApplication frontmostOnceActive(const X11Workspace& workspace, uint32_t window)
{
    FrontmostApplication app;
    waitUntil([&] {
        app = workspace.frontmostApplication();
        return app.windowID == window;
    });
    return app;
}

// Shows a window of this process and asks for it to be activated; answers its id.
uint32_t showAndActivate(QWidget& widget)
{
    widget.resize(200, 100);
    widget.show();
    EXPECT_TRUE(waitUntil([&] { return widget.isVisible(); }));
    widget.activateWindow();
    return uint32_t(widget.winId());
}

} // namespace

TEST(WorkspaceX11, IdentifiesTheActiveWindowsApplication)
{
    QTemporaryDir apps;
    writeEntry(apps.path(), "org.example.Editor.desktop", "Name=Editor\nName[de]=Bearbeiter\nStartupWMClass=ed-main\n");
    writeEntry(apps.path(), "org.gnome.Calculator.desktop", "Name=Calculator\n");
    writeEntry(apps.path(), "vendor/paint.desktop", "Name=Paint\n");
    writeEntry(apps.path(), "keepassxc.desktop", "Name=KeePassXC\n");
    writeEntry(apps.path(), "org.xfce.mousepad.desktop", "Name=Mousepad\nExec=mousepad %U\n");
    writeEntry(apps.path(), "org.example.Viewer.desktop", "Name=Viewer\nExec=\"/opt/quick view/qview\" --new %f\n");
    const DesktopEntryIndex index({apps.path()});
    const X11Workspace workspace(&index);

    const struct {
        const char* label;
        X11TestWindow::Properties properties;
        std::optional<QString> identity;
        std::optional<QString> name;
    } cases[] = {
        {"GTK application id beats the window class",
            {"gnome-calculator", "Gnome-calculator", "org.gnome.Calculator", "", "Calc"},
            QString("org.gnome.Calculator"), QString("Calculator")},
        {"KDE desktop file, given as a path",
            {"x", "X", "", "/usr/share/applications/keepassxc.desktop", ""}, QString("keepassxc"), QString("KeePassXC")},
        {"StartupWMClass", {"ed-main", "Ed", "", "", ""}, QString("org.example.Editor"), QString("Editor")},
        {"file name of an entry in a subfolder", {"vendor-paint", "Paint", "", "", ""}, QString("vendor-paint"),
            QString("Paint")},
        {"file name without regard to case", {"KEEPASSXC", "KeePassXC", "", "", ""}, QString("keepassxc"),
            QString("KeePassXC")},
        // Without a session bus a GTK application sets no application id; its desktop entry names no
        // StartupWMClass, so only the end of the id, or the program it runs, ties the class to it.
        {"last dotted part of the id", {"mousepad", "Mousepad", "", "", ""}, QString("org.xfce.mousepad"),
            QString("Mousepad")},
        {"same application with a session bus", {"mousepad", "Mousepad", "org.xfce.mousepad", "", ""},
            QString("org.xfce.mousepad"), QString("Mousepad")},
        {"program that Exec runs", {"qview", "Qview", "", "", ""}, QString("org.example.Viewer"), QString("Viewer")},
        {"unknown class as it is", {"strange", "StrangeApp", "", "", ""}, QString("StrangeApp"), QString("StrangeApp")},
    };
    for (const auto& c : cases) {
        X11TestWindow window(c.properties);
        window.activate();
        const FrontmostApplication app = frontmostOnceActive(workspace, window.id());
        ASSERT_EQ(app.windowID, window.id()) << c.label;
        EXPECT_EQ(app.identity, c.identity) << c.label;
        EXPECT_EQ(app.name, c.name) << c.label;
    }
}

TEST(WorkspaceX11, ReadsTheWindowTitle)
{
    const DesktopEntryIndex index(QStringList{});
    const X11Workspace workspace(&index);
    X11TestWindow window({"firefox", "firefox", "", "", "Example Domain — Mozilla Firefox"});
    window.activate();
    EXPECT_EQ(frontmostOnceActive(workspace, window.id()).windowTitle, QString("Example Domain — Mozilla Firefox"));
    window.setTitle("Another page — Mozilla Firefox");
    EXPECT_TRUE(waitUntil([&] {
        return workspace.frontmostApplication().windowTitle == QString("Another page — Mozilla Firefox");
    }));
}

TEST(WorkspaceX11, ReportsItsOwnWindowsAsTavrix)
{
    const DesktopEntryIndex index(QStringList{});
    const X11Workspace workspace(&index);
    QWidget widget;
    EXPECT_EQ(frontmostOnceActive(workspace, showAndActivate(widget)).identity, QString("app.tavrix.Tavrix"));
}

// Fixed: with no other window left, openbox goes on naming the hidden panel as the active window, and
// every later copy was dropped as Tavrix's own.
TEST(WorkspaceX11, AHiddenWindowOfItsOwnIsInFrontOfNothing)
{
    const DesktopEntryIndex index(QStringList{});
    const X11Workspace workspace(&index);
    QWidget widget;
    const uint32_t window = showAndActivate(widget);
    ASSERT_EQ(frontmostOnceActive(workspace, window).identity, QString("app.tavrix.Tavrix"));

    widget.hide();
    xcb_connection_t* c = XcbSession::connection();
    ASSERT_TRUE(waitUntil([&] {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    }));
    // Name it as the active window, as the window manager may go on doing.
    const uint32_t active = XcbSession::atom("_NET_ACTIVE_WINDOW");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, XcbSession::rootWindow(), active, XCB_ATOM_WINDOW, 32, 1, &window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // applied before the next question
    EXPECT_EQ(workspace.frontmostApplication(), FrontmostApplication{});

    const uint32_t none = XCB_WINDOW_NONE;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, XcbSession::rootWindow(), active, XCB_ATOM_WINDOW, 32, 1, &none);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A compositor names an XWayland window by its class and title only: the X input focus is told on them,
// and a window that no X window is stays unknown.
TEST(WorkspaceX11, TellsWhetherTheInputFocusIsOnTheWindowOfAClassAndTitle)
{
    const DesktopEntryIndex index(QStringList{});
    const X11Workspace workspace(&index);
    X11TestWindow notes({"mousepad", "Mousepad", "", "", "Notes - Mousepad"});
    X11TestWindow other({"mousepad", "Mousepad", "", "", "Other - Mousepad"});
    // The window manager may focus the window mapped last when it manages it: that is over first.
    other.activate();
    ASSERT_TRUE(waitUntil([&] { return workspace.inputFocusOn("Mousepad", "Other - Mousepad") == true; }));
    notes.activate();
    ASSERT_TRUE(waitUntil([&] { return workspace.inputFocusOn("Mousepad", "Notes - Mousepad") == true; }));
    const struct {
        const char* windowClass;
        const char* title;
        std::optional<bool> focused;
    } cases[] = {
        {"mousepad", "Notes - Mousepad", true}, // the instance names it too
        {"Mousepad", "Other - Mousepad", false},
        {"Mousepad", "Notes", std::nullopt},    // no X window has that title
        {"foot", "Notes - Mousepad", std::nullopt},
        {"", "Notes - Mousepad", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workspace.inputFocusOn(c.windowClass, c.title), c.focused) << c.windowClass << " " << c.title;
    other.activate();
    EXPECT_TRUE(waitUntil([&] { return workspace.inputFocusOn("Mousepad", "Other - Mousepad") == true; }));
    EXPECT_EQ(workspace.inputFocusOn("Mousepad", "Notes - Mousepad"), false);
}
