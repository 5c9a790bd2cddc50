/*
 * Builds the advice for binding the summon shortcut by hand: which compositor is running, and the
 * line its configuration needs. `configLine` recognises the names `compositorFromEnvironment`
 * gives for sway and Hyprland, and takes its command from `openCommand`, so the advice stays
 * consistent.
 */
#include "Platform/SummonHelp.h"

#include <QCoreApplication>

#include <QStringList>

#include "Platform/KeyCodes.h"

namespace SummonHelp {

QStringList modifierWords(ModifierKeys modifiers, std::initializer_list<ModifierWord> words)
{
    QStringList out;
    for (const ModifierWord& w : words)
        if (modifiers.testFlag(w.key))
            out << QString::fromLatin1(w.word);
    return out;
}

QString openCommand()
{
    return QStringLiteral("tavrix --open");
}

QString shortcutName()
{
    return QCoreApplication::translate("SummonHelp", "Open Tavrix");
}

QString compositorFromEnvironment()
{
    // The compositors' own variables are asked before the general desktop name, and sway's wins if
    // both are set.
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK"))
        return QStringLiteral("sway");
    if (!qEnvironmentVariableIsEmpty("HYPRLAND_INSTANCE_SIGNATURE"))
        return QStringLiteral("Hyprland");
    // The variable may hold a list separated by colons; "ubuntu:GNOME" gives "ubuntu". Unset, it
    // gives an empty name.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").section(QLatin1Char(':'), 0, 0);
    if (desktop.compare(QLatin1String("sway"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("sway");
    return desktop;
}

QString configLine(const QString& compositor, std::uint16_t keyCode, ModifierKeys modifiers)
{
    // Null for a key without a name, and no line can be written then.
    const char* key = KeyCodes::keysymName(keyCode);
    if (!key)
        return {};
    const QString name = QString::fromLatin1(key);
    if (compositor.compare(QLatin1String("sway"), Qt::CaseInsensitive) == 0) {
        // $mod is Super in sway's own configuration and most others; Alt is Mod1 there.
        QStringList parts = modifierWords(modifiers, {{ModifierKey::Super, "$mod"}, {ModifierKey::Ctrl, "Ctrl"},
            {ModifierKey::Alt, "Mod1"}, {ModifierKey::Shift, "Shift"}});
        parts << name;
        return QStringLiteral("bindsym %1 exec %2").arg(parts.join(QLatin1Char('+')), openCommand());
    }
    if (compositor.compare(QLatin1String("Hyprland"), Qt::CaseInsensitive) == 0) {
        // Hyprland separates modifiers from the key by a comma: Super+Shift+v becomes "bind =
        // SUPER SHIFT, v, exec, tavrix --open". Without modifiers the first field stays empty.
        const QStringList mods = modifierWords(modifiers, {{ModifierKey::Super, "SUPER"}, {ModifierKey::Ctrl, "CTRL"},
            {ModifierKey::Alt, "ALT"}, {ModifierKey::Shift, "SHIFT"}});
        return QStringLiteral("bind = %1, %2, exec, %3").arg(mods.join(QLatin1Char(' ')), name, openCommand());
    }
    return {};
}

} // namespace SummonHelp
