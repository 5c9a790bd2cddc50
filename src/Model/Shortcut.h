#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "Platform/KeyCodes.h"
#include "Platform/ModifierKeys.h"

// The global key combination that summons the panel, kept as it is stored: a layout-independent virtual
// key code (the key's position on an ANSI keyboard) and modifier flag bits under their stored names.
// Which key each flag is: modifierKeys().
struct Shortcut {
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
    // At least one of control, option and command; shift alone is not enough.
    static constexpr std::uint64_t requiredModifiers = control | option | command;
    // The device-independent flags; the lower bits describe the physical key and are dropped.
    static constexpr std::uint64_t deviceIndependentMask = 0xFFFF0000;

    std::uint16_t keyCode = 9;
    std::uint64_t modifiers = command | shift;

    // Super+Shift+V.
    static Shortcut defaultShortcut() { return Shortcut{}; }

    // Turns recorded or stored numbers into a shortcut: the key code must fit 16 bits, the flags must not be
    // negative, and after masking to the device-independent flags the combination must be valid.
    static std::optional<Shortcut> fromNumbers(std::int64_t keyCode, std::int64_t modifiers);

    bool isValid() const;

    // The keys the stored flags are (command is Super, control is Ctrl), and back; other flags are dropped.
    ModifierKeys modifierKeys() const;
    static std::uint64_t flagsFor(ModifierKeys keys);

    // "Super+Shift+V": the modifiers in the order Super, Ctrl, Alt, Shift, then the key's name ("?" if none).
    QString displayString() const;

    static std::optional<QString> keyName(std::uint16_t keyCode);

    // The named keys with their Linux input-event (evdev) codes; each key code and each evdev code occurs once.
    using Key = KeyCodes::Key;
    static std::span<const Key> keys();
    static std::optional<std::uint16_t> evdevCode(std::uint16_t keyCode);
    static std::optional<std::uint16_t> keyCodeForEvdev(std::uint16_t evdevCode);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};
