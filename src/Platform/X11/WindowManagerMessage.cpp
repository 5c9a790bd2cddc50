/*
 * Fills in one 32-bit-format client message and queues it on the root window for clients that
 * selected substructure events there.
 */
#include "Platform/X11/WindowManagerMessage.h"

#include <cstring>
#include <xcb/xcb.h>

namespace WindowManagerMessage {

void send(xcb_connection_t* connection, uint32_t root, uint32_t window, uint32_t type,
    const std::array<uint32_t, 5>& data)
{
    xcb_client_message_event_t message;
    // The sequence field is not assigned below, so clearing keeps stray stack bytes out of the
    // event.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data.data(), sizeof message.data.data32);
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
}

} // namespace WindowManagerMessage
