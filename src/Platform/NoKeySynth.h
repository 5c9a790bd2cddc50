#pragma once

#include "Platform/KeySynth.h"

// Key synthesis without an X11 display: nothing is ever sent.
class NoKeySynth final : public KeySynth {
public:
    bool sendPaste(PasteKey) override { return false; }
    bool modifiersHeld() override { return false; }
};
