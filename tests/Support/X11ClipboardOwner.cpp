#include "Support/X11ClipboardOwner.h"

#include "Platform/XcbAtoms.h"
#include "Support/Xclip.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <poll.h>

X11ClipboardOwner::X11ClipboardOwner(Formats formats, Behaviour behaviour)
    : formats_(std::move(formats)), behaviour_(behaviour)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    connection_ = c;
    atoms_ = std::make_unique<XcbAtoms>(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, window_, atoms_->atom("CLIPBOARD"), XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the ownership has been applied
    thread_ = std::thread([this] { serve(); });
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    vanish();
}

void X11ClipboardOwner::vanish()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (!connection_)
        return;
    // Leaving while it still owns the selection is a clipboard change that reaches this process later:
    // it is waited for here, so that it never lands in a later test that counts changes.
    const xcb_atom_t clipboard = atoms_->atom("CLIPBOARD");
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard), nullptr);
    const bool owning = owner && owner->owner == window_;
    free(owner);
    bool departureSeen = false;
    QMetaObject::Connection watch;
    if (owning && QGuiApplication::clipboard()) {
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
    const xcb_atom_t targets = atoms_->atom("TARGETS");
    std::vector<std::pair<xcb_atom_t, const QByteArray*>> served;
    for (const auto& [name, bytes] : formats_)
        served.emplace_back(atoms_->atom(name.toUtf8()), &bytes);

    while (!stopping_) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, 20);
            continue;
        }
        if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST && behaviour_ == Behaviour::answers) {
            auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
            bool answered = false;
            if (request->target == targets) {
                std::vector<xcb_atom_t> list{targets};
                for (const auto& entry : served)
                    list.push_back(entry.first);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                    static_cast<uint32_t>(list.size()), list.data());
                answered = true;
                ++formatListRequests_;
            } else {
                ++contentRequests_;
                for (const auto& [atom, bytes] : served) {
                    if (atom == request->target) {
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, atom, 8,
                            static_cast<uint32_t>(bytes->size()), bytes->constData());
                        answered = true;
                        break;
                    }
                }
            }
            xcb_selection_notify_event_t notify;
            std::memset(&notify, 0, sizeof notify);
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        }
        free(event);
    }
}
