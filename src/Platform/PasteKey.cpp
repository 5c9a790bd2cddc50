#include "Platform/PasteKey.h"

#include <QStringList>

#include "Platform/DesktopEntryIndex.h"

namespace {

// Terminals whose clipboard paste is Ctrl+Shift+V, by application id, WM_CLASS or desktop-file id.
const QStringList shiftedTerminals = {
    "foot", "footclient", "kitty", "alacritty", "com.alacritty.alacritty", "org.gnome.terminal",
    "gnome-terminal", "gnome-terminal-server", "org.kde.konsole", "konsole", "org.kde.yakuake", "yakuake", "xfce4-terminal",
    "org.xfce.terminal", "org.wezfurlong.wezterm", "wezterm", "wezterm-gui", "com.gexperts.tilix", "tilix",
    "terminator",
};

// Terminals that paste only the primary selection from the keyboard: nothing typed pastes the clipboard.
const QStringList keylessTerminals = {
    "xterm", "uxterm", "debian-xterm", "debian-uxterm", "urxvt", "urxvtc", "rxvt", "rxvt-unicode",
};

bool named(const QStringList& names, const QStringList& list)
{
    for (const QString& name : names)
        if (list.contains(name))
            return true;
    return false;
}

} // namespace

PasteKey choosePasteKey(const WindowApplication& application, const DesktopEntryIndex* entries)
{
    QStringList names;
    for (QString name : {application.appId, application.instance, application.windowClass}) {
        name = name.trimmed().toLower();
        if (name.endsWith(QLatin1String(".desktop")))
            name.chop(int(sizeof(".desktop") - 1));
        if (!name.isEmpty())
            names << name;
    }
    if (names.isEmpty())
        return PasteKey::controlV;
    const DesktopEntryIndex::Entry* entry = nullptr;
    if (entries) {
        const std::optional<QString> identity = !application.appId.isEmpty()
            ? entries->identityForAppId(application.appId)
            : entries->identityForWindowClass(application.instance, application.windowClass);
        if (identity) {
            entry = entries->entry(*identity);
            names << identity->toLower();
        }
    }
    if (named(names, keylessTerminals))
        return PasteKey::none;
    if (named(names, shiftedTerminals) || (entry && entry->terminal))
        return PasteKey::controlShiftV;
    return PasteKey::controlV;
}

std::vector<std::uint32_t> pasteChord(PasteKey key, const PasteChordKeys& keys)
{
    switch (key) {
    case PasteKey::controlV:
        return {keys.control, keys.v};
    case PasteKey::controlShiftV:
        return {keys.control, keys.shift, keys.v};
    case PasteKey::none:
        break;
    }
    return {};
}

QString pasteKeyName(PasteKey key)
{
    switch (key) {
    case PasteKey::controlV: return QStringLiteral("Ctrl+V");
    case PasteKey::controlShiftV: return QStringLiteral("Ctrl+Shift+V");
    case PasteKey::none: break;
    }
    return {};
}
