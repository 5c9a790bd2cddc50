#pragma once

#include <functional>
#include <memory>

#include "Platform/KeySynth.h"

class WaylandConnection;

// Typing on a Wayland desktop whose connection may come late, or go and come back: the keyboard is made
// at once on the connection that is up, and made again when a paste is typed over another connection
// than the one it was made on. While none is up, nothing is typed.
class ReconnectingKeySynth final : public KeySynth {
public:
    // Makes the way to type over `connection` (none when it is down).
    using Make = std::function<std::unique_ptr<KeySynth>(std::shared_ptr<WaylandConnection> connection)>;
    explicit ReconnectingKeySynth(Make make);

    bool sendPaste(PasteKey key) override;
    bool modifiersHeld() override;

private:
    KeySynth& current();

    Make make_;
    std::unique_ptr<KeySynth> current_;
    std::weak_ptr<WaylandConnection> madeOn_;
    bool made_ = false;
};
