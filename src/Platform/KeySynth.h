#pragma once

#include <memory>

// Synthesised key presses into whatever window has the keyboard focus.
class KeySynth {
public:
    virtual ~KeySynth() = default;

    // Types Ctrl+V. True only when every key event was accepted by the display server.
    virtual bool sendPaste() = 0;
    // Whether any modifier key (Shift, Ctrl, Alt, Super, AltGr, ...) is physically down right now.
    // Caps Lock and Num Lock are states, not held keys, and do not count.
    virtual bool modifiersHeld() = 0;

    // XTest on an X11 display; elsewhere a synthesiser that never sends anything.
    static std::unique_ptr<KeySynth> makeDefault();
};
