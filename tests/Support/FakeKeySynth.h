/*
 * Records each paste keystroke instead of sending it, and answers with values the test sets.
 */
#pragma once

#include "Platform/KeySynth.h"

#include <functional>
#include <optional>

class FakeKeySynth final : public KeySynth {
public:
    bool held = false;
    bool sendSucceeds = true;
    int pastes = 0;
    std::optional<PasteKey> lastKey;
    std::function<void()> onSend; // runs at each keystroke, e.g. to note the time

    bool sendPaste(PasteKey key) override
    {
        // Count and key are set before the hook runs, so it sees this keystroke.
        ++pastes;
        lastKey = key;
        if (onSend)
            onSend();
        return sendSucceeds;
    }
    bool modifiersHeld() override { return held; }
};
