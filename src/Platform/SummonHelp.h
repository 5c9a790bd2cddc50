#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

#include "Platform/ModifierKeys.h"

// What to tell a user whose desktop gives Tavrix no way to bind its shortcut (a Wayland compositor
// without the desktop portal's global shortcuts): their own shortcut settings must run `tavrix --open`.
namespace SummonHelp {

// The held modifier keys as a configuration writes them: each present key's word, in the table's order.
struct ModifierWord {
    ModifierKey key;
    const char* word;
};
QStringList modifierWords(ModifierKeys modifiers, std::initializer_list<ModifierWord> words);

// The command the desktop's shortcut must run.
QString openCommand();
// The name Tavrix gives its shortcut where the desktop binds it through its portal: the desktop's
// shortcut settings list it under this name.
QString shortcutName();
// The compositor of the session as its own configuration is named ("sway", "Hyprland"), told by the
// variables it sets for its clients; empty when unknown.
QString compositorFromEnvironment();
// The configuration line that binds the combination to `openCommand()` on that compositor
// ("bindsym $mod+Shift+v exec tavrix --open" on sway); empty for a compositor whose line is not known
// or a key without a name.
QString configLine(const QString& compositor, std::uint16_t keyCode, ModifierKeys modifiers);

} // namespace SummonHelp
