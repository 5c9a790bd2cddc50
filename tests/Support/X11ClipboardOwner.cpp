/*
 * Connects to the X server as a client of its own, takes CLIPBOARD and answers requests for it,
 * well or badly as the chosen behaviour says. The constructor does the setup and starts the thread
 * last. From then on serve() reads the events and passes requests to answer(), which writes the
 * contents whole or opens a Transfer that sendPiece() carries on each time the requestor deletes
 * the property. vanish(), which the destructor calls too, joins the thread before it uses the
 * connection again. The stop flag and the counters are atomic because both threads touch them.
 */
#include "Support/X11ClipboardOwner.h"

#include "Platform/X11/WindowManagerMessage.h"
#include "Platform/X11/XcbAtoms.h"
#include "Support/Xclip.h"
#include "Support/SelectionNotify.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;
// Contents of exactly this size still go whole. 600000 bytes go as pieces of 262144, 262144 and
// 75712 bytes, then an empty one.
constexpr qsizetype pieceBytes = 256 * 1024;

} // namespace

// One transfer in pieces in progress: to whom, what, and how far it got.
struct X11ClipboardOwner::Transfer {
    bool active = false;
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    xcb_atom_t type = 0;
    // Points into formats_, which stays unchanged while the thread runs, so nothing is copied for
    // a transfer.
    const QByteArray* bytes = nullptr;
    qsizetype offset = 0;
    bool finished = false; // the empty piece that ends it has gone
    // Set when the requestor deletes the property, cleared by sendPiece(); the piece goes out once
    // `due` has come as well.
    bool pieceWanted = false;
    Clock::time_point due;
};

X11ClipboardOwner::X11ClipboardOwner(Formats formats, Behaviour behaviour, QStringList refused, const Window& window)
    : formats_(std::move(formats)), behaviour_(behaviour), refused_(std::move(refused))
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        // xcb hands back an object even for a failed connection, and it has to be released.
        // connection_ stays null, so isValid() answers false and no thread starts.
        if (c)
            xcb_disconnect(c);
        return;
    }
    connection_ = c;
    atoms_ = std::make_unique<XcbAtoms>(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window_ = xcb_generate_id(c);
    if (window.shown) {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 50, 50, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    } else {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    if (!window.wmClass.isEmpty() || !window.wmInstance.isEmpty()) {
        // WM_CLASS holds two strings, instance first, each ended by a zero byte: "a" and "B" make
        // 4 bytes.
        const QByteArray value = window.wmInstance + '\0' + window.wmClass + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(value.size()), value.constData());
    }
    if (window.pid) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
            &*window.pid);
    }
    // Failing to become active is only reported; the clipboard is taken all the same.
    if (window.shown && !showAndActivate(screen->root))
        std::fprintf(stderr, "the clipboard owner's window did not become active\n");
    xcb_set_selection_owner(c, window_, atoms_->atom("CLIPBOARD"), XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the ownership has been applied
    // Started after window_ and atoms_ are set, since the thread reads them without a lock.
    thread_ = std::thread([this] { serve(); });
}

// Repeats the request every 20 ms for up to 5 seconds, because a window manager may not yet know a
// window that has just been mapped. Success is read from the root window's property, not assumed
// from having sent the message.
bool X11ClipboardOwner::showAndActivate(uint32_t root)
{
    xcb_connection_t* c = connection_;
    xcb_map_window(c, window_);
    const xcb_atom_t active = atoms_->atom("_NET_ACTIVE_WINDOW");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        // From a pager: the window manager obeys without focus-stealing checks.
        WindowManagerMessage::send(c, root, window_, active, {2, XCB_CURRENT_TIME, 0, 0, 0});
        xcb_get_property_reply_t* reply
            = xcb_get_property_reply(c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // A missing property gives a length of 0, so the length is checked before the value is
        // read.
        const bool isActive = reply && xcb_get_property_value_length(reply) == 4
            && *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == window_;
        free(reply);
        if (isActive)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    vanish();
}

void X11ClipboardOwner::vanish()
{
    stopping_ = true;
    // The thread uses the connection, so it has to end before the disconnect. It sees the flag
    // after a poll of at most 20 ms, or later if it is in the pause of pausesOnce. A second call
    // finds nothing to join and no connection, and returns.
    if (thread_.joinable())
        thread_.join();
    if (!connection_)
        return;
    // Leaving while it still owns the selection is a clipboard change that reaches this process later:
    // it is waited for here, so that it never lands in a later test that counts changes.
    const xcb_atom_t clipboard = atoms_->atom("CLIPBOARD");
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard), nullptr);
    // If another client has taken the clipboard meanwhile, disconnecting changes no owner and
    // there is nothing to wait for.
    const bool owning = owner && owner->owner == window_;
    free(owner);
    bool departureSeen = false;
    QMetaObject::Connection watch;
    if (owning && QGuiApplication::clipboard()) {
        // Connected before the disconnect so that the change cannot slip by. The lambda refers to
        // a local variable, so it is disconnected again before this method returns, even when the
        // wait times out.
        watch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [&](QClipboard::Mode mode) {
            departureSeen = departureSeen || mode == QClipboard::Clipboard;
        });
    }
    xcb_disconnect(connection_);
    connection_ = nullptr;
    if (watch) {
        waitUntil([&] { return departureSeen; }, 5000);
        QObject::disconnect(watch);
    }
}

void X11ClipboardOwner::serve()
{
    xcb_connection_t* c = connection_;
    Transfer transfer;
    while (!stopping_) {
        // Checked on each turn, before the events, so a delayed piece goes out without an event to
        // wake the loop.
        if (transfer.active && transfer.pieceWanted && Clock::now() >= transfer.due)
            sendPiece(transfer);
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            // Reached only once xcb has no event to hand over, as events it has already read would
            // not wake poll(). The 20 ms bound how long a stop or a due piece waits.
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, 20);
            continue;
        }
        // The top bit only marks events that a client sent with SendEvent.
        const uint8_t kind = event->response_type & ~0x80;
        if (kind == XCB_SELECTION_REQUEST) {
            answer(event, transfer);
        } else if (kind == XCB_PROPERTY_NOTIFY && transfer.active) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            // The requestor took the last piece (or the size) and asks for the next one.
            if (notify->window == transfer.requestor && notify->atom == transfer.property
                && notify->state == XCB_PROPERTY_DELETE && behaviour_ != Behaviour::stallsInPieces) {
                // With stallsInPieces this is never reached, so the requestor gets the announced
                // size and no contents.
                transfer.pieceWanted = true;
                transfer.due = Clock::now() + std::chrono::seconds(behaviour_ == Behaviour::trickles ? 1 : 0);
            }
        }
        free(event);
    }
}

void X11ClipboardOwner::answer(const void* requestEvent, Transfer& transfer)
{
    xcb_connection_t* c = connection_;
    const auto* request = static_cast<const xcb_selection_request_event_t*>(requestEvent);
    const xcb_atom_t targets = atoms_->atom("TARGETS");
    const bool listing = request->target == targets;
    // Counted before the behaviour is looked at, so requests left unanswered count too.
    if (listing)
        ++formatListRequests_;
    else
        ++contentRequests_;
    if (behaviour_ == Behaviour::silent || (behaviour_ == Behaviour::answersOnlyFormatList && !listing))
        return;
    // The counter already includes this request, so 1 means the first. The sleep holds up the
    // whole serving thread.
    if (behaviour_ == Behaviour::pausesOnce && !listing && contentRequests_ == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Old clients may name no property; the convention is then to use the target atom as the
    // property.
    const xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
    bool answered = false;
    if (listing) {
        std::vector<xcb_atom_t> list{targets};
        // Refused formats are listed as well; they are turned down only when their contents are
        // asked for.
        for (const auto& entry : formats_)
            list.push_back(atoms_->atom(entry.first.toUtf8()));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
            static_cast<uint32_t>(list.size()), list.data());
        answered = true;
    } else {
        for (const auto& [name, bytes] : formats_) {
            if (atoms_->atom(name.toUtf8()) != request->target || refused_.contains(name))
                continue;
            answered = true;
            const bool inPieces = bytes.size() > pieceBytes || behaviour_ == Behaviour::stallsInPieces
                || behaviour_ == Behaviour::trickles;
            if (behaviour_ == Behaviour::answersAsNumbers) {
                // The count is in 32-bit items and rounds down: 10 bytes go as 2 numbers, leaving
                // out the last 2 bytes. bytesSent_ does not count them.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_INTEGER, 32,
                    static_cast<uint32_t>(bytes.size() / 4), bytes.constData());
            } else if (inPieces) {
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Asks for property events on the requestor's window before INCR is written, so
                // that its first deletion is not missed. Event masks are kept per client, so the
                // requestor's own stays as it was.
                xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &mask);
                const uint32_t size = static_cast<uint32_t>(bytes.size());
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, atoms_->atom("INCR"), 32,
                    1, &size);
                // Replaces any transfer still under way: there is one at a time.
                transfer = Transfer{true, request->requestor, property, request->target, &bytes, 0, false, false, {}};
            } else {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                    static_cast<uint32_t>(bytes.size()), bytes.constData());
                bytesSent_ += bytes.size();
            }
            break;
        }
    }
    // Sent after the property is written, so the requestor finds the data there. No property means
    // refusal, for an unknown target as for a refused one.
    sendSelectionNotify(c, request, answered ? property : xcb_atom_t(XCB_ATOM_NONE));
}

void X11ClipboardOwner::sendPiece(Transfer& transfer)
{
    transfer.pieceWanted = false;
    // The requestor has deleted the empty piece too, so the transfer closes without sending more.
    if (transfer.finished) {
        transfer.active = false;
        return;
    }
    const qsizetype size = behaviour_ == Behaviour::trickles ? 1 : pieceBytes;
    // Comes to 0 once everything has been sent, which makes the empty piece that ends an INCR
    // transfer. With trickles, 3 bytes take four pieces: 1, 1, 1 and 0.
    const qsizetype length = std::min(size, transfer.bytes->size() - transfer.offset);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type, 8,
        static_cast<uint32_t>(length), transfer.bytes->constData() + transfer.offset);
    xcb_flush(connection_);
    transfer.offset += length;
    bytesSent_ += length;
    transfer.finished = length == 0;
}
