#pragma once

#include "Platform/KeySynth.h"

#include <functional>

class FakeKeySynth final : public KeySynth {
public:
    bool held = false;
    bool sendSucceeds = true;
    int pastes = 0;
    std::function<void()> onSend; // runs at each keystroke, e.g. to note the time

    bool sendPaste() override
    {
        ++pastes;
        if (onSend)
            onSend();
        return sendSucceeds;
    }
    bool modifiersHeld() override { return held; }
};
