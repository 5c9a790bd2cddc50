#pragma once

#include <QFlags>
#include <Qt>
#include <cstdint>

// Modifier keys, named after the keys they are on this desktop's keyboards. The flags Tavrix stores
// with its global shortcut and the bits its panel's key map reads carry other names (the stored
// "command" flag is Super, the key map's "command" bit is Ctrl): each has one mapping to these keys,
// Shortcut::modifierKeys and PanelKeyMap's modifier flags.
enum class ModifierKey : std::uint8_t {
    Super = 1 << 0,
    Ctrl = 1 << 1,
    Alt = 1 << 2,
    Shift = 1 << 3,
};
Q_DECLARE_FLAGS(ModifierKeys, ModifierKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModifierKeys)

// The modifier keys held in a Qt key event. On X11 Qt reports Super (Mod4) as Meta; AltGr, keypad
// and group switch are not modifier keys here.
inline ModifierKeys modifierKeysFromQt(Qt::KeyboardModifiers modifiers)
{
    ModifierKeys keys;
    keys.setFlag(ModifierKey::Super, modifiers & Qt::MetaModifier);
    keys.setFlag(ModifierKey::Ctrl, modifiers & Qt::ControlModifier);
    keys.setFlag(ModifierKey::Alt, modifiers & Qt::AltModifier);
    keys.setFlag(ModifierKey::Shift, modifiers & Qt::ShiftModifier);
    return keys;
}
