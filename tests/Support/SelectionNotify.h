#pragma once

#include <xcb/xcb.h>

#include <cstring>

// An owner's answer to a selection request: the requestor is told that the property holds the data, or
// (with XCB_ATOM_NONE) that it was refused. For the test and benchmark clipboard owners.
inline void sendSelectionNotify(xcb_connection_t* c, const xcb_selection_request_event_t* request, xcb_atom_t property)
{
    xcb_selection_notify_event_t notify;
    std::memset(&notify, 0, sizeof notify);
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}
