#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

// The keyboard map a synthetic keyboard of Tavrix's own types the paste key with on Wayland: only the
// keys it needs (Control, Shift and V, which gives v, and V with Shift), so it types the same whatever
// layout the user's keyboard has. Compiled once with xkbcommon, which also checks it and tells the
// modifiers' bits.
struct PasteKeymap {
    QByteArray text;          // the map in the xkb text format, as the compositor takes it
    std::uint32_t control = 0; // evdev code of the Control key
    std::uint32_t shift = 0;   // evdev code of the Shift key
    std::uint32_t v = 0;       // evdev code of the V key
    std::uint32_t controlMask = 0; // the Control modifier's bit in that map
    std::uint32_t shiftMask = 0;   // the Shift modifier's bit

    // The map; none when xkbcommon cannot compile it (never on a sound installation).
    static const std::optional<PasteKeymap>& shared();
};
