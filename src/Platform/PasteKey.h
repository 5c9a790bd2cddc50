#pragma once

#include <QString>

class DesktopEntryIndex;

// The keys that paste the clipboard into a window: Ctrl+V in most programs, Ctrl+Shift+V in terminal
// emulators (where Ctrl+V types the ^V control character into the program running inside), and none
// in a terminal that has no key for the clipboard at all.
enum class PasteKey { controlV, controlShiftV, none };

// How a window names its application.
struct WindowApplication {
    QString appId;       // the Wayland application id (for an XWayland window, what the compositor lists)
    QString instance;    // X11 WM_CLASS, its instance
    QString windowClass; // X11 WM_CLASS, its class

    bool operator==(const WindowApplication&) const = default;
};

// The paste key of the application: by the names a few terminals are known by, else by its desktop
// entry's TerminalEmulator category (when `entries` is given). Ctrl+V when nothing names it.
PasteKey choosePasteKey(const WindowApplication& application, const DesktopEntryIndex* entries);
