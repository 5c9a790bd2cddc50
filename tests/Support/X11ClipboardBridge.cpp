/*
 * Acts as a clipboard owner on an X connection of its own, serving text from a background thread.
 * After watch() names a window, each unmapping of it makes the thread fetch what the clipboard
 * then holds and claim the selection for itself. Requests from other clients are answered with
 * that text, as UTF8_STRING or as a TARGETS list. text_ is shared between the thread and callers
 * of text(), so both go through mutex_; the thread is joined before the connection it uses is
 * closed.
 */
#include "Support/X11ClipboardBridge.h"
#include "Support/SelectionNotify.h"

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <poll.h>

X11ClipboardBridge::X11ClipboardBridge(QByteArray initialText) : text_(std::move(initialText))
{
    const XcbSession::PrivateConnection display = XcbSession::openPrivateConnection();
    xcb_connection_t* c = display.connection;
    // Without a connection no thread starts and the object stays inert; watch() must not be called
    // on it then.
    if (!c)
        return;
    connection_ = c;
    atoms_ = std::make_unique<XcbAtoms>(c);
    clipboard_ = atoms_->atom("CLIPBOARD");
    utf8_ = atoms_->atom("UTF8_STRING");
    targets_ = atoms_->atom("TARGETS");
    property_ = atoms_->atom("TAVRIX_TEST_BRIDGE");
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, display.root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, window_, clipboard_, XCB_CURRENT_TIME);
    // A round trip: the reply comes after the server has handled the requests before it, so the
    // constructor returns with the claim processed.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the ownership has been applied
    thread_ = std::thread([this] { serve(); });
}

X11ClipboardBridge::~X11ClipboardBridge()
{
    // The thread sees the flag after its current wait, normally within 20 ms but up to about 2
    // seconds if it is fetching from another owner.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (connection_)
        xcb_disconnect(connection_);
}

void X11ClipboardBridge::watch(uint32_t window)
{
    // Event masks are kept per client, so this selection leaves the one made by the window's own
    // application as it is.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

QByteArray X11ClipboardBridge::text() const
{
    std::lock_guard lock(mutex_);
    return text_;
}

void X11ClipboardBridge::serve()
{
    pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!stopping_) {
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
        if (!event) {
            // No event can also mean a broken connection; leaving here keeps the loop from
            // spinning on a dead descriptor.
            if (xcb_connection_has_error(connection_))
                return;
            poll(&descriptor, 1, 20);
            continue;
        }
        switch (event->response_type & 0x7f) {
        case XCB_UNMAP_NOTIFY: takeOver(); break;
        case XCB_SELECTION_REQUEST: answer(event.get()); break;
        default: break;
        }
    }
}

// What the clipboard holds now becomes ours, with a time newer than any key press before it.
void X11ClipboardBridge::takeOver()
{
    xcb_connection_t* c = connection_;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
    // With no owner there is nothing to fetch, and when the bridge already owns the selection
    // text_ is current; both cases go straight to the new claim.
    if (owner && owner->owner != window_ && owner->owner != XCB_WINDOW_NONE) {
        xcb_convert_selection(c, window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
        xcb_flush(c);
        // The owner is another process that may not answer, so the wait is bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < deadline) {
            XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c));
            if (!event) {
                pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
                poll(&descriptor, 1, 10);
                continue;
            }
            // The top bit marks events made with SendEvent, as this answer is: 159 & 127 = 31, the
            // code of SelectionNotify.
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            arrived = true;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            // The owner could not supply UTF8_STRING, so the earlier text stays.
            if (notify->property == XCB_NONE)
                break;
            // Deletes the property as it reads it, leaving it free for the next transfer. The
            // length counts 4-byte units, so 1 << 20 allows 4 MiB.
            const XcbReply<xcb_get_property_reply_t> value(xcb_get_property_reply(
                c, xcb_get_property(c, true, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr));
            if (value) {
                std::lock_guard lock(mutex_);
                text_ = QByteArray(static_cast<const char*>(xcb_get_property_value(value.get())),
                    xcb_get_property_value_length(value.get()));
            }
        }
    }
    // Claimed even when the fetch failed or timed out; the bridge then serves the text it had
    // before.
    xcb_set_selection_owner(c, window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(c);
    ++takes_;
}

void X11ClipboardBridge::answer(const void* requestEvent)
{
    const auto* request = static_cast<const xcb_selection_request_event_t*>(requestEvent);
    xcb_connection_t* c = connection_;
    // Older clients may name no property; the selection convention is then to use the target atom
    // as the property name.
    xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    if (request->target == targets_) {
        const xcb_atom_t list[] = {targets_, utf8_};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2, list);
    } else if (request->target == utf8_) {
        const QByteArray bytes = text();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, utf8_, 8,
            uint32_t(bytes.size()), bytes.constData());
    } else {
        // XCB_NONE in the reply tells the requestor that this target is refused, so it need not
        // wait for data.
        property = XCB_NONE;
    }
    // Sent after the property is written, because the requestor reads the property once this event
    // reaches it.
    sendSelectionNotify(c, request, property);
}
