#include "Platform/X11/X11WindowFocus.h"

#include "Platform/X11/WindowManagerMessage.h"
#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"
#include "Util/Log.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>
#include <unistd.h>

X11WindowFocus::X11WindowFocus(xcb_connection_t* connection) : connection_(connection), atoms_(connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    root_ = it.rem ? it.data->root : 0;
    activeAtom_ = atoms_.atom("_NET_ACTIVE_WINDOW");
    watchRoot();
}

X11WindowFocus::~X11WindowFocus()
{
    delete notifier_;
    if (watch_)
        xcb_disconnect(watch_);
}

void X11WindowFocus::watchRoot()
{
    watch_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(watch_)) {
        Log::warning(Log::ui(), "cannot open a second X connection; activation is noticed by polling only");
        xcb_disconnect(watch_);
        watch_ = nullptr;
        return;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(watch_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(watch_);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(watch_), QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &X11WindowFocus::readWatchEvents);
}

void X11WindowFocus::readWatchEvents()
{
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) {
        if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            changed = changed || property->atom == activeAtom_;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(watch_)) {
        notifier_->setEnabled(false);
        return;
    }
    if (changed)
        Q_EMIT activeWindowChanged();
}

bool X11WindowFocus::exists(WindowId window)
{
    if (window == XCB_WINDOW_NONE)
        return false;
    const XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    const bool found = reply != nullptr;
    return found;
}

bool X11WindowFocus::hasFocus(WindowId window)
{
    const XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!focus)
        return false;
    const bool managed = windowManagerSupportsActivation();
    uint32_t focused = focus->focus;
    if (focused == XCB_INPUT_FOCUS_POINTER_ROOT) {
        // Under a window manager this is the moment after the focused window went (the panel): the
        // manager moves the focus on by itself, openbox first to a window of its own, and keys typed
        // meanwhile are lost. Without one the focus follows the pointer.
        if (managed)
            return false;
        const XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
        focused = pointer ? pointer->child : uint32_t(XCB_WINDOW_NONE);
    }
    if (focused == XCB_WINDOW_NONE || focused == root_)
        return false;
    const uint32_t target = XcbSession::topLevelOf(connection_, window);
    if (target == 0 || target == root_ || XcbSession::topLevelOf(connection_, focused) != target)
        return false;
    // The window manager has settled on it only once it names it active: until then it may still pass
    // the focus through a window of its own (openbox 3.6 does so while the panel's unmap is handled).
    return !managed || XcbSession::topLevelOf(connection_, activeWindow()) == target;
}

uint32_t X11WindowFocus::activeWindow()
{
    const XcbReply<xcb_get_property_reply_t> active(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    uint32_t window = XCB_WINDOW_NONE;
    if (active && active->format == 32 && xcb_get_property_value_length(active.get()) == 4)
        window = *static_cast<const uint32_t*>(xcb_get_property_value(active.get()));
    return window;
}

bool X11WindowFocus::windowManagerSupportsActivation()
{
    const uint32_t supported = atoms_.atom("_NET_SUPPORTED");
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, supported, XCB_ATOM_ATOM, 0, 1024), nullptr));
    bool found = false;
    if (reply) {
        const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == activeAtom_;
    }
    return found;
}

void X11WindowFocus::activate(WindowId window, uint32_t timestamp)
{
    if (!windowManagerSupportsActivation()) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window,
            timestamp ? timestamp : XCB_CURRENT_TIME);
        xcb_flush(connection_);
        return;
    }
    // Source 2: a pager, which window managers obey without focus-stealing checks.
    WindowManagerMessage::send(connection_, root_, window, activeAtom_, {2, timestamp, 0, 0, 0});
    xcb_flush(connection_);
}

bool X11WindowFocus::isOwnWindow(WindowId window)
{
    const uint32_t pidAtom = atoms_.atom("_NET_WM_PID");
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    bool own = false;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4)
        own = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get())) == uint32_t(getpid());
    return own;
}

std::optional<WindowFocus::WindowId> X11WindowFocus::frontmostWindow()
{
    const uint32_t window = activeWindow();
    if (window != XCB_WINDOW_NONE && window != root_ && exists(window) && !isOwnWindow(window))
        return window;

    // No window manager that names the active window (or it names one of ours): the focus's top-level.
    const XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    const uint32_t focused = focus ? focus->focus : uint32_t(XCB_WINDOW_NONE);
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT || focused == root_)
        return std::nullopt;
    const uint32_t top = clientWindowOf(focused);
    if (top == 0 || top == root_ || isOwnWindow(focused) || isOwnWindow(top))
        return std::nullopt;
    // Under a window manager that names the active window, a focus it names no client for is in a window
    // of its own: KWin 5.27 keeps XWayland's focus in such a window while a Wayland window is active.
    if (windowManagerSupportsActivation() && !isClient(top))
        return std::nullopt;
    return top;
}

bool X11WindowFocus::isClient(uint32_t window)
{
    const XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atoms_.atom("WM_STATE"), XCB_ATOM_ANY, 0, 0), nullptr));
    return state && state->type != XCB_ATOM_NONE;
}

WindowApplication X11WindowFocus::applicationOf(WindowId window)
{
    WindowApplication application;
    for (const uint32_t w : {window, clientWindowOf(window)}) {
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        const int length = reply ? xcb_get_property_value_length(reply.get()) : 0;
        if (length <= 0)
            continue;
        const QList<QByteArray> parts =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length).split('\0');
        application.instance = QString::fromLocal8Bit(parts.value(0));
        application.windowClass = QString::fromLocal8Bit(parts.value(1));
        break;
    }
    return application;
}

uint32_t X11WindowFocus::clientWindowOf(uint32_t window)
{
    // The application's own top-level carries WM_STATE; a reparenting window manager's frame around it
    // does not, and activation requests must name the application's window.
    uint32_t client = 0;
    uint32_t current = window;
    for (int depth = 0; depth < 64 && current != XCB_WINDOW_NONE && current != root_; ++depth) {
        if (isClient(current))
            client = current;
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
        if (!tree)
            return 0;
        const uint32_t parent = tree->parent;
        if (parent == root_ || parent == XCB_WINDOW_NONE)
            return client ? client : current;
        current = parent;
    }
    return client;
}

bool X11WindowFocus::sameProgram(WindowId window, uint32_t other)
{
    if (other == 0)
        return true;
    const uint32_t mask = xcb_get_setup(connection_)->resource_id_mask;
    return (window & ~mask) == (other & ~mask);
}
