/*
 * Decides which key pastes into a window and turns that decision into key codes or a display text.
 * `choosePasteKey` gathers every name the window goes by, adds the identity its desktop entry is
 * found under, and holds them all against the known terminals before it looks at the entry's own
 * terminal mark.
 */
#include "Platform/PasteKey.h"

#include <QStringList>

#include "Platform/DesktopEntryIndex.h"
#include "Platform/KnownTerminals.h"

namespace {

// Whether one of the names is that of a terminal Tavrix knows that pastes with `key`.
bool named(const QStringList& names, PasteKey key)
{
    // An unknown name yields an empty optional, which equals no key, so it never matches, not even
    // for `PasteKey::none`.
    for (const QString& name : names)
        if (KnownTerminals::pasteKey(name) == key)
            return true;
    return false;
}

} // namespace

PasteKey choosePasteKey(const WindowApplication& application, const DesktopEntryIndex* entries)
{
    QStringList names;
    for (QString name : {application.appId, application.instance, application.windowClass}) {
        name = name.trimmed().toLower();
        // "org.kde.konsole.desktop" becomes "org.kde.konsole", the form the terminal list uses.
        // `sizeof` counts the closing zero byte, hence the minus one.
        if (name.endsWith(QLatin1String(".desktop")))
            name.chop(int(sizeof(".desktop") - 1));
        if (!name.isEmpty())
            names << name;
    }
    if (names.isEmpty())
        return PasteKey::controlV;
    const DesktopEntryIndex::Entry* entry = nullptr;
    if (entries) {
        // The index gets the names as the window gave them, not the trimmed, lower-case ones; the
        // WM_CLASS pair is used only when there is no application id.
        const std::optional<QString> identity = !application.appId.isEmpty()
            ? entries->identityForAppId(application.appId)
            : entries->identityForWindowClass(application.instance, application.windowClass);
        if (identity) {
            entry = entries->entry(*identity);
            names << identity->toLower();
        }
    }
    // Checked first, so one name of a terminal without a clipboard key outweighs other names and
    // the desktop entry's mark.
    if (named(names, PasteKey::none))
        return PasteKey::none;
    if (named(names, PasteKey::controlShiftV) || (entry && entry->terminal))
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
