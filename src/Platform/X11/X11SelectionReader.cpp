/*
 * Fetches another client's clipboard over a separate X connection, within limits on idle time,
 * total time and size. targets() and read() both take the mutex and go through convert(), so one
 * transfer at a time uses the connection and its event queue. convert() asks the owner to place
 * the data in a property on a temporary window, waits for the answer, then takes the property
 * whole or, for an INCR transfer, chunk by chunk. The reader owns the connection and closes it
 * when destroyed.
 */
#include "Platform/X11/X11SelectionReader.h"

#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point after(double seconds)
{
    return Clock::now() + std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
}

// The next event, waiting until `deadline`; nullptr on time-out or a broken connection.
xcb_generic_event_t* nextEvent(xcb_connection_t* c, Clock::time_point deadline)
{
    for (;;) {
        // Looked at before polling, because xcb may already have read events from the socket into
        // its own queue, where poll() would not notice them.
        if (xcb_generic_event_t* event = xcb_poll_for_event(c))
            return event;
        if (xcb_connection_has_error(c))
            return nullptr;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return nullptr;
        // The result of poll() is not needed: after an event, an interruption or a time-out, the
        // loop checks the queue, the connection and the remaining time again.
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

struct PropertyInfo {
    uint32_t type = 0;
    uint32_t byteCount = 0; // for 8-bit data; other formats are counted in bytes too
    uint32_t firstValue = 0;
};

std::optional<PropertyInfo> propertyInfo(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // Fetches at most one 32-bit unit and leaves the property in place, enough to learn type and
    // size before committing to the data. For a 10-byte property, 4 bytes arrive and bytes_after
    // is 6, giving 10.
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    if (!reply)
        return std::nullopt;
    PropertyInfo info;
    info.type = reply->type;
    const int length = xcb_get_property_value_length(reply.get());
    info.byteCount = reply->bytes_after + static_cast<uint32_t>(length);
    if (length >= 4)
        info.firstValue = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return info;
}

// Reads and deletes the whole property.
std::optional<QByteArray> takeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, uint32_t bytes)
{
    // The request counts in 32-bit units, so this rounds up: 10 bytes ask for 3 units, or 12
    // bytes. The server deletes the property only if the reply leaves nothing unread, so asking
    // for too little would keep it there.
    const uint32_t words = bytes / 4 + 1;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!reply)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    return value;
}

} // namespace

std::unique_ptr<X11SelectionReader> X11SelectionReader::connect()
{
    const XcbSession::PrivateConnection opened = XcbSession::openPrivateConnection();
    if (!opened.connection)
        return nullptr;
    return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(opened.connection, opened.root));
}

X11SelectionReader::X11SelectionReader(xcb_connection_t* connection, uint32_t root)
    : connection_(connection), atoms_(connection), root_(root)
{
    clipboard_ = atoms_.atom("CLIPBOARD");
    property_ = atoms_.atom("TAVRIX_SELECTION");
    incr_ = atoms_.atom("INCR");
    // sizeof counts the terminating zero, which is not part of the extension name sent to the
    // server.
    static const char fixes[] = "XFIXES";
    const XcbReply<xcb_query_extension_reply_t> extension(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof fixes - 1, fixes), nullptr));
    announcesOwners_ = extension && extension->present;
}

X11SelectionReader::~X11SelectionReader()
{
    xcb_disconnect(connection_);
}

X11SelectionReader::Targets X11SelectionReader::targets(const Limits& limits)
{
    std::lock_guard lock(mutex_);
    const Result result = convert(atoms_.atom("TARGETS"), limits);
    if (result.status != Status::ok)
        return {result.status, {}};
    // The answer is read as an array of 32-bit atoms; 12 bytes give 3, and an incomplete one at
    // the end is dropped.
    const auto* values = reinterpret_cast<const uint32_t*>(result.bytes.constData());
    const QList<uint32_t> offered(values, values + result.bytes.size() / 4);
    QStringList list;
    for (const QByteArray& name : atoms_.names(offered)) {
        const QString text = QString::fromUtf8(name);
        // Keeps the owner's order while leaving out atoms without a name and repeated names.
        if (!text.isEmpty() && !list.contains(text))
            list.append(text);
    }
    return {Status::ok, list};
}

X11SelectionReader::Result X11SelectionReader::read(const QString& target, const Limits& limits)
{
    std::lock_guard lock(mutex_);
    return convert(atoms_.atom(target.toUtf8()), limits);
}

X11SelectionReader::Result X11SelectionReader::convert(uint32_t target, const Limits& limits)
{
    xcb_connection_t* c = connection_;
    if (target == XCB_ATOM_NONE || xcb_connection_has_error(c))
        return {Status::failed, {}, {}};

    // A fresh window per transfer: events meant for an abandoned transfer can never be taken for this one.
    const xcb_window_t window = xcb_generate_id(c);
    // Property events must be selected when the window is created, before the owner can write,
    // because they announce the chunks of an incremental transfer.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_convert_selection(c, window, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c);

    // Destroys the window on every return below. Its property goes with it, so early exits need
    // not remove data they left unread.
    struct WindowGuard {
        xcb_connection_t* c;
        xcb_window_t w;
        ~WindowGuard()
        {
            xcb_destroy_window(c, w);
            xcb_flush(c);
        }
    } guard{c, window};

    const auto end = after(limits.totalSeconds);
    // Each call grants a new idle period, cut off by the total. With 2 seconds idle and 5 in
    // total, a wait that begins at 4 seconds ends at 5.
    auto deadline = [&] { return std::min(end, after(limits.idleSeconds)); };

    // 1. The owner's answer.
    std::optional<xcb_atom_t> answered;
    // The deadline is taken once for this loop, so unrelated events do not prolong the wait for
    // the owner's answer.
    for (auto until = deadline(); !answered;) {
        const XcbReply<xcb_generic_event_t> event(nextEvent(c, until));
        if (!event)
            return {Status::timedOut, {}, {}};
        if ((event->response_type & ~0x80) == XCB_SELECTION_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
            // A late answer to an earlier, abandoned transfer names another window and is skipped.
            if (notify->requestor == window)
                answered = notify->property;
        }
    }
    if (*answered == XCB_ATOM_NONE) {
        // No owner, or the owner cannot give this target.
        const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
        // The empty answer does not tell these cases apart, so the server is asked for the current
        // owner. A failed query counts as no owner.
        const bool hasOwner = owner && owner->owner != XCB_WINDOW_NONE;
        return {hasOwner ? Status::refused : Status::absent, {}, {}};
    }

    const auto info = propertyInfo(c, window, property_);
    if (!info)
        return {Status::failed, {}, {}};
    if (info->type != incr_) {
        // The size is known before the data is fetched, so oversized contents are never copied
        // into this process.
        if (info->byteCount > limits.maximumBytes) {
            xcb_delete_property(c, window, property_);
            return {Status::tooLarge, {}, {}};
        }
        auto bytes = takeProperty(c, window, property_, info->byteCount);
        // The type's name goes along because an owner may answer with a different type than the
        // target suggests, and the caller checks it.
        return bytes ? Result{Status::ok, std::move(*bytes), atoms_.name(info->type)} : Result{Status::failed, {}, {}};
    }

    // 2. An incremental transfer: the announced size is a lower bound, so count while reading too.
    if (info->firstValue > limits.maximumBytes)
        return {Status::tooLarge, {}, {}};
    QByteArray whole;
    QByteArray type;
    // The owner waits for this deletion before writing data, so it must be flushed before the next
    // wait. The event for the INCR property itself came before the owner's answer and was dropped
    // by the first loop.
    xcb_delete_property(c, window, property_); // asks for the first chunk
    xcb_flush(c);
    for (;;) {
        // The idle period starts again with each event, so a long transfer may continue up to the
        // total limit.
        const XcbReply<xcb_generic_event_t> event(nextEvent(c, deadline()));
        if (!event)
            return {Status::timedOut, {}, {}};
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        // Our own deletions raise property events on this window too; only those with a new value
        // bring data.
        const bool isChunk = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && notify->window == window
            && notify->atom == property_ && notify->state == XCB_PROPERTY_NEW_VALUE;
        if (!isChunk)
            continue;
        const auto chunk = propertyInfo(c, window, property_);
        if (!chunk)
            return {Status::failed, {}, {}};
        // Added in 64 bits so the sum cannot wrap, and tested before the chunk is fetched: with
        // 900 bytes held and a limit of 1000, a chunk of 200 ends the transfer.
        if (whole.size() + int64_t(chunk->byteCount) > limits.maximumBytes)
            return {Status::tooLarge, {}, {}};
        auto bytes = takeProperty(c, window, property_, chunk->byteCount); // deleting asks for the next one
        xcb_flush(c);
        if (!bytes)
            return {Status::failed, {}, {}};
        // A chunk of zero length marks the end of the transfer. If it is the first one, the result
        // is ok with no bytes and an empty type.
        if (bytes->isEmpty())
            return {Status::ok, std::move(whole), type};
        // The announcing property had type INCR, so the real type is taken from the first chunk
        // with data.
        if (type.isEmpty())
            type = atoms_.name(chunk->type);
        whole.append(*bytes);
    }
}
