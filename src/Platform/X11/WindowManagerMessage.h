#pragma once

#include <array>
#include <cstdint>

struct xcb_connection_t;

// A request to the window manager about one window (EWMH): a 32-bit client message of `type` sent to the
// root window, which the window manager redirects to itself. The caller flushes the connection.
namespace WindowManagerMessage {

void send(xcb_connection_t* connection, uint32_t root, uint32_t window, uint32_t type,
    const std::array<uint32_t, 5>& data);

} // namespace WindowManagerMessage
