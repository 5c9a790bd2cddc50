#include "Platform/Wayland/ReconnectingKeySynth.h"

#include "Platform/Wayland/WaylandConnection.h"

ReconnectingKeySynth::ReconnectingKeySynth(Make make) : make_(std::move(make))
{
    // Made at once: a virtual keyboard is on the seat before the windows that start after it.
    current();
}

KeySynth& ReconnectingKeySynth::current()
{
    const std::shared_ptr<WaylandConnection> connection = WaylandConnection::shared();
    if (!made_ || connection != madeOn_.lock()) {
        // The old keyboard goes first: it belongs to a connection that is gone.
        current_.reset();
        current_ = make_(connection);
        madeOn_ = connection;
        made_ = true;
    }
    return *current_;
}

bool ReconnectingKeySynth::sendPaste(PasteKey key)
{
    return current().sendPaste(key);
}

bool ReconnectingKeySynth::modifiersHeld()
{
    return current().modifiersHeld();
}
