#include "Model/Shortcut.h"

#include <QStringList>

std::optional<Shortcut> Shortcut::fromNumbers(std::int64_t keyCode, std::int64_t modifiers)
{
    if (keyCode < 0 || keyCode > 0xFFFF || modifiers < 0)
        return std::nullopt;
    const Shortcut shortcut{static_cast<std::uint16_t>(keyCode),
                            static_cast<std::uint64_t>(modifiers) & deviceIndependentMask};
    if (!shortcut.isValid())
        return std::nullopt;
    return shortcut;
}

bool Shortcut::isValid() const
{
    return (modifiers & requiredModifiers) != 0 && KeyCodes::find(keyCode) != nullptr;
}

namespace {

// The one mapping between the stored flags and the keys they are. Stored settings keep the flags' names
// and values; on this platform they read:
//
//   stored flag         global shortcut (X11 grab, recorder, display)   inside Tavrix's windows
//   command 0x100000    Super (Mod4)                                    Ctrl  (PanelKeyMap)
//   control 0x040000    Ctrl                                            Super (Meta)
//   option  0x080000    Alt (Mod1)                                      Alt
//   shift   0x020000    Shift                                           Shift
//
// The default Command-Shift-V is Super+Shift+V, which takes nothing from terminals.
struct FlagKey {
    std::uint64_t flag;
    ModifierKey key;
};
constexpr FlagKey flagKeys[] = {
    {Shortcut::command, ModifierKey::Super},
    {Shortcut::control, ModifierKey::Ctrl},
    {Shortcut::option, ModifierKey::Alt},
    {Shortcut::shift, ModifierKey::Shift},
};

} // namespace

ModifierKeys Shortcut::modifierKeys() const
{
    ModifierKeys keys;
    for (const FlagKey& f : flagKeys)
        keys.setFlag(f.key, modifiers & f.flag);
    return keys;
}

std::uint64_t Shortcut::flagsFor(ModifierKeys keys)
{
    std::uint64_t flags = 0;
    for (const FlagKey& f : flagKeys)
        if (keys & f.key)
            flags |= f.flag;
    return flags;
}

QString Shortcut::displayString() const
{
    const ModifierKeys keys = modifierKeys();
    QStringList parts;
    if (keys & ModifierKey::Super)
        parts << QStringLiteral("Super");
    if (keys & ModifierKey::Ctrl)
        parts << QStringLiteral("Ctrl");
    if (keys & ModifierKey::Alt)
        parts << QStringLiteral("Alt");
    if (keys & ModifierKey::Shift)
        parts << QStringLiteral("Shift");
    parts << keyName(keyCode).value_or(QStringLiteral("?"));
    return parts.join(QLatin1Char('+'));
}

std::optional<QString> Shortcut::keyName(std::uint16_t keyCode)
{
    if (const KeyCodes::Key* key = KeyCodes::find(keyCode))
        return QString::fromUtf8(key->name);
    return std::nullopt;
}

std::span<const Shortcut::Key> Shortcut::keys()
{
    return KeyCodes::keys();
}

std::optional<std::uint16_t> Shortcut::evdevCode(std::uint16_t keyCode)
{
    return KeyCodes::evdevCode(keyCode);
}

std::optional<std::uint16_t> Shortcut::keyCodeForEvdev(std::uint16_t evdevCode)
{
    return KeyCodes::keyCodeForEvdev(evdevCode);
}
