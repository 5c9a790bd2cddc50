#pragma once

#include "Platform/PasteKey.h"

// Synthesised key presses into whatever window has the keyboard focus.
class KeySynth {
public:
    virtual ~KeySynth() = default;

    // Types the paste key, Ctrl+V or Ctrl+Shift+V (`none` types nothing and fails). True only when every
    // key event was accepted by the display server.
    virtual bool sendPaste(PasteKey key) = 0;
    // Whether any modifier key (Shift, Ctrl, Alt, Super, AltGr, ...) is physically down right now.
    // Caps Lock and Num Lock are states, not held keys, and do not count.
    virtual bool modifiersHeld() = 0;
};
