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

QString Shortcut::displayString() const
{
    QStringList parts;
    if (modifiers & command)
        parts << QStringLiteral("Super");
    if (modifiers & control)
        parts << QStringLiteral("Ctrl");
    if (modifiers & option)
        parts << QStringLiteral("Alt");
    if (modifiers & shift)
        parts << QStringLiteral("Shift");
    parts << keyName(keyCode).value_or(QStringLiteral("?"));
    return parts.join(QLatin1Char('+'));
}

std::uint32_t Shortcut::carbonModifiers() const
{
    std::uint32_t mask = 0;
    if (modifiers & command)
        mask |= 0x100;
    if (modifiers & shift)
        mask |= 0x200;
    if (modifiers & option)
        mask |= 0x800;
    if (modifiers & control)
        mask |= 0x1000;
    return mask;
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
