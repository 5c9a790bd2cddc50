#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The key codes shortcuts are stored with: layout-independent virtual key codes (a key's position on an
// ANSI keyboard), each with its display name and its Linux input-event (evdev) code. The modifiers held
// with a key are ModifierKeys.
namespace KeyCodes {

// Each key code and each evdev code occurs once in the table.
struct Key {
    std::uint16_t keyCode;
    const char* name;
    std::uint16_t evdevCode;
};

std::span<const Key> keys();
// The named key of that code, or null.
const Key* find(std::uint16_t keyCode);
std::optional<std::uint16_t> evdevCode(std::uint16_t keyCode);
std::optional<std::uint16_t> keyCodeForEvdev(std::uint16_t evdevCode);
// The key's X keysym name on a US layout ("v", "space", "Return", "KP_Enter"), as desktops write
// shortcuts in their settings; null for a code without a name.
const char* keysymName(std::uint16_t keyCode);

} // namespace KeyCodes
