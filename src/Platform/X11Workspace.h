#pragma once

#include <QByteArray>
#include <memory>
#include <mutex>

#include "Platform/DesktopEntryIndex.h"
#include "Platform/Workspace.h"
#include "Platform/XcbAtoms.h"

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

private:
    bool connect() const;
    std::optional<QByteArray> property(uint32_t window, const char* name, uint32_t type) const;
    bool isOwnWindow(uint32_t window) const;
    bool isShown(uint32_t window) const;

    const DesktopEntryIndex* index_;
    mutable std::mutex mutex_;
    mutable xcb_connection_t* connection_ = nullptr;
    mutable bool triedConnecting_ = false;
    mutable uint32_t root_ = 0;
    mutable std::unique_ptr<XcbAtoms> atoms_; // of connection_, once connected
};
