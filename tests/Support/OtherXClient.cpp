/*
 * Holds key and keyboard grabs over a separate X connection, so that they conflict with the
 * program under test. Each call waits for the server, so its effect is in place when it returns.
 */
#include "Support/OtherXClient.h"

#include <cstdlib>
#include <xcb/xcb.h>

OtherXClient::OtherXClient()
    : connection_(xcb_connect(nullptr, nullptr))
{
    // xcb_connect reports failure through the connection's error state; root_ then stays 0.
    if (isConnected())
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

OtherXClient::~OtherXClient()
{
    xcb_disconnect(connection_);
}

bool OtherXClient::isConnected() const
{
    return connection_ && !xcb_connection_has_error(connection_);
}

bool OtherXClient::grabKey(std::uint8_t keycode, std::uint16_t modifiers)
{
    // The checked form brings a refusal back to xcb_request_check instead of the event queue. A
    // combination another client already holds is refused with an access error, which gives false.
    const auto cookie = xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    free(error);
    return error == nullptr;
}

void OtherXClient::ungrabKey(std::uint8_t keycode, std::uint16_t modifiers)
{
    // Checked, so the server has processed the release before another client asks for the key.
    free(xcb_request_check(connection_, xcb_ungrab_key_checked(connection_, keycode, root_, modifiers)));
}

bool OtherXClient::grabKeyboard()
{
    const auto cookie = xcb_grab_keyboard(connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(connection_, cookie, nullptr);
    // A refused grab still gets a reply, so the status decides, not the reply's arrival.
    const bool had = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    return had;
}

void OtherXClient::ungrabKeyboard()
{
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    // The ungrab request has no reply. The server handles a client's requests in order, so an
    // answer to this later one shows that the keyboard is free.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); // a round trip
}

std::uint16_t OtherXClient::modifierState()
{
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    // The low eight bits are the modifiers and locks, and the pointer buttons start at bit 8:
    // Shift with button 1 held is 0x0101 and gives 0x01.
    const std::uint16_t state = reply ? reply->mask & 0xff : 0;
    free(reply);
    return state;
}
