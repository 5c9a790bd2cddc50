#pragma once

#include <QString>
#include <cstdint>
#include <vector>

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

// The key codes of a paste key in the order they go down (they come up in reverse): Control, then Shift
// for Ctrl+Shift+V, then V; none for `PasteKey::none`. Each key synthesiser gives its own codes.
struct PasteChordKeys {
    std::uint32_t control = 0;
    std::uint32_t shift = 0;
    std::uint32_t v = 0;
};
std::vector<std::uint32_t> pasteChord(PasteKey key, const PasteChordKeys& keys);

// The key as the texts name it: "Ctrl+V", "Ctrl+Shift+V"; empty for none.
QString pasteKeyName(PasteKey key);
