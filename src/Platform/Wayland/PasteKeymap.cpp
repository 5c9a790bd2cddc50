#include "Platform/Wayland/PasteKeymap.h"

#include <memory>
#include <xkbcommon/xkbcommon.h>

namespace {

// xkb key codes are evdev codes + 8: 37 is the left Control key, 50 the left Shift key, 55 the V key.
constexpr std::uint32_t controlKey = 29, shiftKey = 42, vKey = 47;

// Self-contained, with no includes from the system's keyboard data, which a minimal machine may lack.
// The V key has a second level with Shift, as on every ordinary keyboard: terminals built on GTK's VTE
// widget match Ctrl+Shift+V by the symbol V, and a one-level key gives v there, which they type as ^V.
// The last key code, 255, gives no symbol: GTK 3 looks for the keys that give a symbol among all key
// codes but the map's highest, so with V the highest it finds no key for "v" and no Ctrl+V shortcut
// matches the key when it comes (GTK 3.24.38 on sway 1.7: no paste without the spare code, paste with it).
const char* const keymapText = R"(xkb_keymap {
xkb_keycodes "tavrix" {
    minimum = 8;
    maximum = 255;
    <LCTL> = 37;
    <LFSH> = 50;
    <AB04> = 55;
    <I255> = 255;
};
xkb_types "tavrix" {
    type "ONE_LEVEL" {
        modifiers = none;
        level_name[Level1] = "Any";
    };
    type "ALPHABETIC" {
        modifiers = Shift + Lock;
        map[Shift] = Level2;
        map[Lock] = Level2;
        level_name[Level1] = "Base";
        level_name[Level2] = "Caps";
    };
};
xkb_compatibility "tavrix" {
    interpret Control_L {
        action = SetMods(modifiers = Control);
    };
    interpret Shift_L {
        action = SetMods(modifiers = Shift);
    };
};
xkb_symbols "tavrix" {
    key <LCTL> { [ Control_L ] };
    key <LFSH> { [ Shift_L ] };
    key <AB04> { type = "ALPHABETIC", [ v, V ] };
    modifier_map Control { <LCTL> };
    modifier_map Shift { <LFSH> };
};
};
)";

std::optional<PasteKeymap> compile()
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)), &xkb_context_unref);
    if (!context)
        return std::nullopt;
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_string(context.get(), keymapText, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    if (!keymap)
        return std::nullopt;
    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CTRL);
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
    if (control == XKB_MOD_INVALID || shift == XKB_MOD_INVALID)
        return std::nullopt;
    // The compositor hands the map on to the window typed into: the text as xkbcommon writes it.
    std::unique_ptr<char, decltype(&free)> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &free);
    if (!text)
        return std::nullopt;
    return PasteKeymap{QByteArray(text.get()), controlKey, shiftKey, vKey, 1u << control, 1u << shift};
}

} // namespace

const std::optional<PasteKeymap>& PasteKeymap::shared()
{
    static const std::optional<PasteKeymap> keymap = compile();
    return keymap;
}
