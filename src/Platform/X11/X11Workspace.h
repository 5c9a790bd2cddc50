#pragma once

#include <QByteArray>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/DesktopEntryIndex.h"
#include "Platform/Workspace.h"
#include "Platform/X11/XcbAtoms.h"

struct xcb_connection_t;

// The frontmost application from EWMH (_NET_ACTIVE_WINDOW) and its identity from the window's
// _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE or WM_CLASS matched against the desktop entries.
// Uses an X connection of its own; without an X server every answer is empty.
class X11Workspace : public Workspace {
public:
    X11Workspace();                                 // the shared desktop-entry index
    explicit X11Workspace(const DesktopEntryIndex* index); // not owned
    ~X11Workspace() override;

    FrontmostApplication frontmostApplication() const override;
    // The owner of the CLIPBOARD selection is a window of some X client: when that client is not the front
    // window's, the owner names the application by its own identity properties, else by a managed window
    // of the same client or of the same process (`_NET_WM_PID`).
    std::optional<FrontmostApplication> copyingApplication(const FrontmostApplication& front) const override;
    // Whether the window's WM_CLASS instance or class is `name` (how a Wayland compositor names an
    // XWayland window in its list of windows).
    bool hasWindowClass(uint32_t window, const QString& name) const;
    // Whether the X input focus is on the shown window of that class (instance or class) and title:
    // none when no shown X window carries both (a window of a Wayland compositor that is not on
    // XWayland). A compositor names an XWayland window active before XWayland has handled the window
    // manager's request to focus it; keys typed in between go to the window that had the X focus.
    std::optional<bool> inputFocusOn(const QString& windowClass, const QString& title) const;

private:
    // The identity and name of another program's window; false when it carries nothing that names it.
    bool identify(uint32_t window, FrontmostApplication& app) const;
    // The application of a window the window manager manages that belongs to the same X client as
    // `window`, or to the process `pid`; all fields absent when there is none.
    FrontmostApplication managedApplicationOf(uint32_t window, std::optional<uint32_t> pid) const;
    std::optional<uint32_t> processOf(uint32_t window) const;
    bool sameClient(uint32_t a, uint32_t b) const;
    bool connect() const;
    std::optional<QByteArray> property(uint32_t window, const char* name, uint32_t type) const;
    // WM_CLASS: the instance, then the class (either may be empty).
    std::pair<QString, QString> classOf(uint32_t window) const;
    QString titleOf(uint32_t window) const;
    // Whether WM_CLASS's instance or class is `name`; the caller holds the lock.
    bool hasClass(uint32_t window, const QString& name) const;
    bool isOwnWindow(uint32_t window) const;
    bool isShown(uint32_t window) const;

    const DesktopEntryIndex* index_;
    mutable std::mutex mutex_;
    mutable xcb_connection_t* connection_ = nullptr;
    mutable bool triedConnecting_ = false;
    mutable uint32_t root_ = 0;
    mutable std::unique_ptr<XcbAtoms> atoms_; // of connection_, once connected
};
