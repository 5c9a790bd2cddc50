#include "Platform/KnownTerminals.h"

namespace KnownTerminals {

namespace {

// Terminals whose clipboard paste is Ctrl+Shift+V, by application id, WM_CLASS or desktop-file id.
const QStringList shifted = {
    "foot", "footclient", "kitty", "alacritty", "com.alacritty.alacritty", "org.gnome.terminal",
    "gnome-terminal", "gnome-terminal-server", "org.gnome.console", "org.kde.konsole", "konsole",
    "org.kde.yakuake", "yakuake", "xfce4-terminal", "org.xfce.terminal", "org.wezfurlong.wezterm", "wezterm",
    "wezterm-gui", "com.gexperts.tilix", "tilix", "terminator", "com.mitchellh.ghostty", "dev.warp.warp",
};

// Terminals that paste only the primary selection from the keyboard: nothing typed pastes the clipboard.
const QStringList keyless = {
    "xterm", "uxterm", "debian-xterm", "debian-uxterm", "urxvt", "urxvtc", "rxvt", "rxvt-unicode",
};

} // namespace

std::optional<PasteKey> pasteKey(const QString& name)
{
    const QString lower = name.toLower();
    if (keyless.contains(lower))
        return PasteKey::none;
    if (shifted.contains(lower))
        return PasteKey::controlShiftV;
    return std::nullopt;
}

bool isTerminal(const QString& name)
{
    return pasteKey(name).has_value();
}

QStringList names()
{
    return shifted + keyless;
}

} // namespace KnownTerminals
