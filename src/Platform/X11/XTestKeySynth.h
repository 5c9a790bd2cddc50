#pragma once

#include "Platform/KeySynth.h"

struct xcb_connection_t;

// KeySynth over the X server's XTEST extension, on Qt's own connection.
class XTestKeySynth final : public KeySynth {
public:
    explicit XTestKeySynth(xcb_connection_t* connection);

    bool sendPaste(PasteKey key) override;
    bool modifiersHeld() override;

private:
    xcb_connection_t* connection_;
};
