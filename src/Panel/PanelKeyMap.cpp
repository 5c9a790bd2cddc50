#include "Panel/PanelKeyMap.h"

#include <QChar>

#include "Platform/ModifierKeys.h"

namespace PanelKeyMap {

namespace {

using K = PanelCommand::Kind;

std::optional<PanelCommand> specialKey(uint16_t code, bool cmd, const Context& c, bool& isSpecial)
{
    isSpecial = true;
    switch (code) {
    case Key::returnKey:
    case Key::keypadEnter:
        return cmd ? K::pastePlainText : K::paste;
    case Key::space:
        if (c.isTyping && !c.expandedIsVisible)
            return std::nullopt;
        if (!cmd && c.previewIsVisible)
            return K::toggleExpanded;
        return std::nullopt;
    case Key::deleteKey:
        if (cmd && c.queryIsEmpty)
            return K::deleteItem;
        return std::nullopt;
    case Key::escape:
        return K::escape;
    case Key::left:
        if (c.expandedIsVisible)
            return K::collapsePreview;
        if (c.previewIsVisible && !c.isTyping)
            return K::closePreview;
        return std::nullopt;
    case Key::right:
        if (c.caretIsAtEnd)
            return K::openPreview;
        return std::nullopt;
    case Key::down:
        return cmd ? K::moveToBottom : K::moveDown;
    case Key::up:
        return cmd ? K::moveToTop : K::moveUp;
    default:
        isSpecial = false;
        return std::nullopt;
    }
}

std::optional<PanelCommand> commandCharacters(const QString& chars)
{
    // Plain string order: "1" <= chars <= "9", then read as a whole decimal number.
    if (QString::compare(chars, QStringLiteral("1")) >= 0 && QString::compare(chars, QStringLiteral("9")) <= 0) {
        bool ok = false;
        const int n = chars.toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        return PanelCommand::quickPaste(n);
    }
    if (chars == QLatin1String("c"))
        return K::copy;
    if (chars == QLatin1String("p"))
        return K::togglePin;
    if (chars == QLatin1String("o"))
        return K::open;
    if (chars == QLatin1String("y"))
        return K::toggleExpanded;
    if (chars == QLatin1String("w") || chars == QLatin1String("."))
        return K::dismiss;
    return std::nullopt;
}

} // namespace

std::optional<PanelCommand> command(const KeyPress& press, const Context& context)
{
    if (context.isComposing || (press.modifierFlags & (Modifier::control | Modifier::option)))
        return std::nullopt;
    const bool cmd = press.modifierFlags & Modifier::command;
    bool isSpecial = false;
    auto special = specialKey(press.keyCode, cmd, context, isSpecial);
    if (isSpecial)
        return special;
    if (!cmd)
        return std::nullopt;
    return commandCharacters(press.characters);
}

namespace {

bool isBareModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

uint16_t keyCodeFor(int key)
{
    switch (key) {
    case Qt::Key_Return: return Key::returnKey;
    case Qt::Key_Enter: return Key::keypadEnter;
    case Qt::Key_Space: return Key::space;
    case Qt::Key_Backspace: return Key::deleteKey;
    case Qt::Key_Escape: return Key::escape;
    case Qt::Key_Left: return Key::left;
    case Qt::Key_Right: return Key::right;
    case Qt::Key_Down: return Key::down;
    case Qt::Key_Up: return Key::up;
    default: return 0; // never one of the map's codes: the map reads only `characters` for these
    }
}

// The one mapping from the modifier keys held to the key map's bits. Inside Tavrix's windows the
// desktop's convention holds, so the key map's `command` is Ctrl:
//
//   key map bit   key inside Tavrix's windows   the same bit in the stored global shortcut (Shortcut)
//   command       Ctrl                          Super (Mod4)
//   control       Super (Meta)                  Ctrl
//   option        Alt                           Alt (Mod1)
//   shift         Shift                         Shift
//
// Shown key hints say "Ctrl" where the key map reads `command`.
uint32_t flagsFor(Qt::KeyboardModifiers m)
{
    const ModifierKeys keys = modifierKeysFromQt(m);
    uint32_t flags = 0;
    if (keys & ModifierKey::Ctrl)
        flags |= Modifier::command;
    if (keys & ModifierKey::Alt)
        flags |= Modifier::option;
    if (keys & ModifierKey::Super)
        flags |= Modifier::control;
    if (keys & ModifierKey::Shift)
        flags |= Modifier::shift;
    if (m & Qt::KeypadModifier)
        flags |= Modifier::numericPad;
    return flags; // GroupSwitchModifier (AltGr) has no counterpart and is dropped
}

// The US-layout character of a physical key (evdev code), for the keys the map's Command rules read.
QChar usLayoutCharacter(quint32 scanCode)
{
    if (scanCode < 8)
        return {};
    const quint32 evdev = scanCode - 8;
    static const char* const rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm,./"};
    static const quint32 firsts[] = {2, 16, 30, 44};
    for (int r = 0; r < 4; ++r) {
        const quint32 len = static_cast<quint32>(qstrlen(rows[r]));
        if (evdev >= firsts[r] && evdev < firsts[r] + len)
            return QLatin1Char(rows[r][evdev - firsts[r]]);
    }
    return {};
}

QString charactersFor(int key, Qt::KeyboardModifiers m, quint32 scanCode)
{
    if (key == Qt::Key_Space)
        return QStringLiteral(" ");
    if (key <= 0 || key >= 0x01000000)
        return {};
    const char32_t cp = static_cast<char32_t>(key);
    if (!QChar::isPrint(cp))
        return {};
    const bool shift = m & Qt::ShiftModifier;
    if (cp >= 0x80 && (m & Qt::ControlModifier)) {
        // A Ctrl shortcut typed on a non-Latin layout: read the key as the US layout has it.
        const QChar us = usLayoutCharacter(scanCode);
        if (!us.isNull())
            return QString(shift ? us.toUpper() : us);
    }
    // Qt reports letters upper case; the shifted symbol of other keys is already in `key`.
    const char32_t ch = QChar::isLetter(cp) && !shift ? QChar::toLower(cp) : cp;
    return QString::fromUcs4(&ch, 1);
}

} // namespace

std::optional<KeyPress> keyPressFromQt(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode)
{
    if (isBareModifier(key))
        return std::nullopt;
    KeyPress press;
    press.keyCode = keyCodeFor(key);
    press.modifierFlags = flagsFor(modifiers);
    press.characters = charactersFor(key, modifiers, scanCode);
    return press;
}

} // namespace PanelKeyMap
