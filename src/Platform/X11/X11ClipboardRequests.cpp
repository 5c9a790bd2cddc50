/*
 * Watches the application's native events for selection requests on CLIPBOARD and hands the
 * requestor and target name to a callback. It only observes: the filter returns false throughout.
 * Target names come from the X server and are cached by atom.
 */
#include "Platform/X11/X11ClipboardRequests.h"

#include <QCoreApplication>
#include <xcb/xcb.h>

#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

X11ClipboardRequests::X11ClipboardRequests(xcb_connection_t* connection, Request request)
    : connection_(connection), request_(std::move(request)), clipboard_(XcbSession::atom("CLIPBOARD"))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ClipboardRequests::~X11ClipboardRequests()
{
    // The application object may already be gone at shutdown, and then there is no filter list to
    // leave.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool X11ClipboardRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->selection == clipboard_)
        request_(request->requestor, atomName(request->target));
    return false; // Qt answers it as ever
}

QByteArray X11ClipboardRequests::atomName(uint32_t atom)
{
    auto found = names_.constFind(atom);
    if (found != names_.constEnd())
        return *found;
    // Waits for a server round trip, hence the cache; a failed lookup is stored as an empty name.
    const XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    QByteArray name;
    if (reply)
        name = QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    names_.insert(atom, name);
    return name;
}
