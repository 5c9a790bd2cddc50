#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/ServiceSlot.h"

class DesktopEntryIndex;

// The application whose window is active, as the window manager reports it.
struct FrontmostApplication {
    std::optional<QString> name;        // the desktop entry's localised name, else the window class
    std::optional<QString> identity;    // desktop-file id without ".desktop", e.g. "org.keepassxc.KeePassXC"
    std::optional<QString> windowTitle; // the active window's title
    std::optional<uint32_t> windowID;   // the active (client) window

    bool operator==(const FrontmostApplication&) const = default;
};

// The desktop around Tavrix: which application is in front and who it is. Safe on any thread.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The process's workspace: the system one, made on first use by the function the application installed
    // at start; tests may install their own.
    static Workspace& shared() { return slot().get(); }
    static void setShared(Workspace* workspace) { slot().install(workspace); } // not owned; nullptr restores the system one
    // The system workspace's maker; what it makes lives as long as the process. Set before any thread uses
    // the workspace.
    static void setSystemFactory(std::function<Workspace*()> make) { slot().setSystemFactory(std::move(make)); }

    // All fields absent when no window is active (or the session offers no way to tell).
    virtual FrontmostApplication frontmostApplication() const = 0;

    // The application that made the clipboard's current contents, when that is not `front` (the answer
    // of `frontmostApplication`): what the clipboard owner's window names, with every field absent when
    // it names nothing (a script's or a windowless tool's copy). None when the owner is one of the front
    // window's own program, when nobody owns the clipboard, or when the session cannot tell (the default).
    virtual std::optional<FrontmostApplication> copyingApplication(const FrontmostApplication& front) const;

    // The Icon= value of an installed application's desktop entry (an icon-theme name or a file path);
    // none for an unknown identity or one that is not a plain desktop-file id.
    virtual std::optional<QString> applicationIconName(const QString& identity) const;

    // Whether `frontmostApplication` can tell every application. In a Wayland session without a way to
    // list the compositor's windows it sees only XWayland's, and copies made elsewhere have no source.
    virtual bool seesEveryApplication() const;

    // Tavrix's own identity, reported for its own windows.
    static QString ownIdentity() { return QStringLiteral("app.tavrix.Tavrix"); }

protected:
    // Names `app` by a Wayland app id: the desktop-file id it maps to and that entry's name, else the id
    // itself (the shared index when `index` is none).
    static void nameByAppId(FrontmostApplication& app, const QString& appId, const DesktopEntryIndex* index);

private:
    static ServiceSlot<Workspace>& slot();
};
