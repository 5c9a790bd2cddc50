#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <xkbcommon/xkbcommon.h>

#include "Platform/Wayland/PasteKeymap.h"

// The map the Wayland paste types with, read back as the window that receives it reads it.
TEST(PasteKeymapTest, ItsKeysAreControlShiftAndVWhateverTheUsersLayout)
{
    const std::optional<PasteKeymap>& keymap = PasteKeymap::shared();
    ASSERT_TRUE(keymap);
    EXPECT_EQ(keymap->control, 29u); // evdev KEY_LEFTCTRL
    EXPECT_EQ(keymap->shift, 42u);   // evdev KEY_LEFTSHIFT
    EXPECT_EQ(keymap->v, 47u);       // evdev KEY_V

    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
        &xkb_context_unref);
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> read(
        xkb_keymap_new_from_string(context.get(), keymap->text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
            XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    ASSERT_TRUE(read) << keymap->text.toStdString();
    // GTK 3 never finds a symbol on the map's highest key code: none of the keys typed is that one.
    EXPECT_GT(xkb_keymap_max_keycode(read.get()), std::max({keymap->control, keymap->shift, keymap->v}) + 8);
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(read.get()), &xkb_state_unref);
    EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), keymap->control + 8), xkb_keysym_t(XKB_KEY_Control_L));
    EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), keymap->shift + 8), xkb_keysym_t(XKB_KEY_Shift_L));
    EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), keymap->v + 8), xkb_keysym_t(XKB_KEY_v));
    // The modifier bits the keyboard announces with the key are the receiver's Control and Shift, and
    // with Shift the V key gives V, as an ordinary keyboard's does: terminals on GTK's VTE widget paste
    // on Ctrl+Shift+V only by that symbol.
    const struct {
        const char* label;
        std::uint32_t mods;
        xkb_keysym_t v;
    } chords[] = {
        {"Ctrl+V", keymap->controlMask, XKB_KEY_v},
        {"Ctrl+Shift+V", keymap->controlMask | keymap->shiftMask, XKB_KEY_V},
    };
    for (const auto& chord : chords) {
        SCOPED_TRACE(chord.label);
        xkb_state_update_mask(state.get(), chord.mods, 0, 0, 0, 0, 0);
        EXPECT_EQ(xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE), 1);
        EXPECT_EQ(xkb_state_mod_name_is_active(state.get(), XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE),
            chord.mods & keymap->shiftMask ? 1 : 0);
        EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), keymap->v + 8), chord.v);
        // The key has both levels, as GTK's shortcut matching looks them up.
        EXPECT_EQ(xkb_keymap_num_levels_for_key(read.get(), keymap->v + 8, 0), 2u);
    }
}
