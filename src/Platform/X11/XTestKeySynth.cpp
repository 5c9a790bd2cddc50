#include "Platform/X11/XTestKeySynth.h"

#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"
#include "Util/Log.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

// The first key code that gives `keysym` in the current keymap, in any group or level; 0 when none does.
xcb_keycode_t keycodeFor(xcb_connection_t* c, xcb_keysym_t keysym)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols)
        return 0;
    xcb_keycode_t result = 0;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        result = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    return result;
}

// Queued, not sent: the whole chord goes to the server in one write (see `sendPaste`).
xcb_void_cookie_t fakeKey(xcb_connection_t* c, uint8_t type, xcb_keycode_t code)
{
    return xcb_test_fake_input_checked(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

bool accepted(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        Log::warning(Log::ui(), "XTest refused a key event (error %d)", int(error->error_code));
        std::free(error);
        return false;
    }
    return true;
}

} // namespace

XTestKeySynth::XTestKeySynth(xcb_connection_t* connection) : connection_(connection) {}

bool XTestKeySynth::sendPaste(PasteKey key)
{
    if (key == PasteKey::none)
        return false;
    const xcb_keycode_t v = keycodeFor(connection_, XK_v);
    const std::vector<std::uint32_t> keys = pasteChord(key, {keycodeFor(connection_, XK_Control_L),
        key == PasteKey::controlShiftV ? keycodeFor(connection_, XK_Shift_L) : xcb_keycode_t(0),
        v ? v : keycodeFor(connection_, XK_V)});
    if (std::find(keys.begin(), keys.end(), 0u) != keys.end()) {
        Log::warning(Log::ui(), "no key code for the paste key in the current keymap; nothing typed");
        return false;
    }
    // Every press and release in one flushed batch, which the server handles in one go. Checked one by
    // one, each key waited a round trip for the last; on a busy machine V was held down long enough for
    // the server's auto-repeat (0.66 s by default) to type it again, and the window pasted more than once.
    // Every key pressed is released too, so none is left held whatever the server refuses.
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint32_t code : keys)
        cookies.push_back(fakeKey(connection_, XCB_KEY_PRESS, xcb_keycode_t(code)));
    for (auto code = keys.rbegin(); code != keys.rend(); ++code)
        cookies.push_back(fakeKey(connection_, XCB_KEY_RELEASE, xcb_keycode_t(*code)));
    xcb_flush(connection_);
    bool sent = true;
    for (const xcb_void_cookie_t cookie : cookies)
        sent = accepted(connection_, cookie) && sent;
    return sent;
}

bool XTestKeySynth::modifiersHeld()
{
    xcb_connection_t* c = connection_;
    const XcbReply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!keymap || !mapping) {
        return false;
    }
    const xcb_keycode_t numLock = keycodeFor(c, XK_Num_Lock);
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // Which of the eight modifiers carries Num Lock differs between keymaps: find it rather than assume Mod2.
    std::vector<bool> skip(8, false);
    skip[1] = true; // Lock
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < perModifier; ++k)
            if (numLock && codes[m * perModifier + k] == numLock)
                skip[m] = true;
    bool held = false;
    for (int m = 0; m < 8 && !held; ++m) {
        if (skip[m])
            continue;
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[m * perModifier + k];
            if (code && (keymap->keys[code / 8] >> (code % 8)) & 1) {
                held = true;
                break;
            }
        }
    }
    return held;
}
