/*
 * Checks how X11Workspace names the application that owns the active X11 window, against desktop
 * entries written to a temporary folder or an index without folders. Each test makes a window
 * active, polls the workspace until it reports that window's id, then compares identity, name or
 * title. The polling matters because activation goes through the X server and takes effect some
 * time after the request.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include "Platform/X11Workspace.h"
#include "Support/X11TestWindow.h"
#include "Support/Xclip.h"

namespace {

// A failed open ends only this helper, not the calling test, which goes on without the entry.
void writeEntry(const QString& folder, const QString& file, const QString& body)
{
    QFile f(folder + "/" + file);
    // Opening a file for writing creates no folders, so "vendor/paint.desktop" needs "vendor" made
    // first.
    QDir().mkpath(QFileInfo(f.fileName()).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\n" + body.toUtf8());
}

// If the wait runs out, the last answer is returned, whatever window it names, so a caller must
// check windowID before relying on the rest.
FrontmostApplication frontmostOnceActive(const X11Workspace& workspace, uint32_t window)
{
    FrontmostApplication app;
    waitUntil([&] {
        app = workspace.frontmostApplication();
        return app.windowID == window;
    });
    return app;
}

} // namespace

TEST(WorkspaceX11, IdentifiesTheActiveWindowsApplication)
{
    QTemporaryDir apps;
    writeEntry(apps.path(), "org.example.Editor.desktop", "Name=Editor\nName[de]=Bearbeiter\nStartupWMClass=ed-main\n");
    writeEntry(apps.path(), "org.gnome.Calculator.desktop", "Name=Calculator\n");
    writeEntry(apps.path(), "vendor/paint.desktop", "Name=Paint\n");
    writeEntry(apps.path(), "keepassxc.desktop", "Name=KeePassXC\n");
    // The workspace holds the index by address, so the index is declared first and destroyed last.
    const DesktopEntryIndex index({apps.path()});
    const X11Workspace workspace(&index);

    // An entry's id is its path below the folder with slashes turned to dashes:
    // "vendor/paint.desktop" is found as "vendor-paint". With no matching entry, the class
    // "StrangeApp", not the instance "strange", serves as both identity and name.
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
        {"unknown class as it is", {"strange", "StrangeApp", "", "", ""}, QString("StrangeApp"), QString("StrangeApp")},
    };
    for (const auto& c : cases) {
        X11TestWindow window(c.properties);
        window.activate();
        const FrontmostApplication app = frontmostOnceActive(workspace, window.id());
        // Stops the whole test, since the names of another window would say nothing about this
        // case.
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
    // The window stays active, so only the new title has to arrive.
    EXPECT_TRUE(waitUntil([&] {
        return workspace.frontmostApplication().windowTitle == QString("Another page — Mozilla Firefox");
    }));
}

TEST(WorkspaceX11, ReportsItsOwnWindowsAsTavrix)
{
    const DesktopEntryIndex index(QStringList{});
    const X11Workspace workspace(&index);
    QWidget widget;
    widget.resize(200, 100);
    widget.show();
    ASSERT_TRUE(waitUntil([&] { return widget.isVisible(); }));
    widget.activateWindow();
    // With no entries indexed, the identity cannot come from a desktop file.
    const FrontmostApplication app = frontmostOnceActive(workspace, uint32_t(widget.winId()));
    EXPECT_EQ(app.identity, QString("app.tavrix.Tavrix"));
}
