#pragma once

#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>

#include "Panel/PanelCommand.h"

// What one key press in the panel means: a pure function of the press and a snapshot of the panel's
// state. No command means the key belongs to the search field or the system and goes on unchanged.
namespace PanelKeyMap {

// Key codes of the keys the map knows: virtual key codes, a key's position on an ANSI keyboard (see KeyCodes).
namespace Key {
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t keypadEnter = 76;
inline constexpr uint16_t space = 49;
inline constexpr uint16_t deleteKey = 51; // backspace
inline constexpr uint16_t escape = 53;
inline constexpr uint16_t left = 123;
inline constexpr uint16_t right = 124;
inline constexpr uint16_t down = 125;
inline constexpr uint16_t up = 126;
} // namespace Key

// Device-independent modifier bits under the key map's own names; which key each is (Ctrl is `command`,
// Super is `control`) is decided in one place, keyPressFromQt.
namespace Modifier {
inline constexpr uint32_t capsLock = 1u << 16;
inline constexpr uint32_t shift = 1u << 17;
inline constexpr uint32_t control = 1u << 18;
inline constexpr uint32_t option = 1u << 19;
inline constexpr uint32_t command = 1u << 20;
inline constexpr uint32_t numericPad = 1u << 21;
} // namespace Modifier

struct KeyPress {
    uint16_t keyCode = 0;
    uint32_t modifierFlags = 0;
    QString characters; // the key ignoring modifiers; a shifted letter is upper case; "" when none

    bool operator==(const KeyPress&) const = default;
};

struct Context {
    bool queryIsEmpty = true;
    bool caretIsAtEnd = true;
    bool previewIsVisible = false;
    bool expandedIsVisible = false;
    bool isTyping = false;
    bool isComposing = false;
};

std::optional<PanelCommand> command(const KeyPress& press, const Context& context);

// The one translation of a Qt key event into a KeyPress. No result for a bare modifier key, which is not
// a key-down of its own here (otherwise pressing Ctrl alone would start typing mode). `scanCode` is the
// native scan code (evdev + 8 on X11); it gives the US-layout letter of a Ctrl shortcut typed on a
// non-Latin layout, so Ctrl+C copies whatever the layout.
std::optional<KeyPress> keyPressFromQt(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode = 0);

} // namespace PanelKeyMap
