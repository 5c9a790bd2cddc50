/*
 * Opens an X connection of its own with one mapped window that carries the given identity, can ask
 * to be activated and reports the keys it receives. The connection lasts from constructor to
 * destructor, and there is no thread: events wait until keysPressed() drains them. Changes made
 * after construction are flushed at once, as no event loop would send them later.
 */
#include "Support/X11TestWindow.h"

#include "Platform/X11/WindowManagerMessage.h"
#include "Platform/X11/XcbAtoms.h"

#include <xcb/xcb.h>

#include <cstdlib>

X11TestWindow::X11TestWindow(const Properties& properties)
{
    connection_ = xcb_connect(nullptr, nullptr);
    atoms_ = std::make_unique<XcbAtoms>(connection_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(connection_);
    // A background the server paints: XWayland hands a window to the compositor only once it has content.
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
    // The values must stand in the order of their mask bits: background pixel first, event mask
    // second.
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 100, 100, 300, 200, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    if (!properties.wmClass.isEmpty() || !properties.wmInstance.isEmpty()) {
        // Both strings are written even if one is empty: no instance and class "App" give 5 bytes,
        // starting with a zero byte.
        const QByteArray value = properties.wmInstance + '\0' + properties.wmClass + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(value.size()), value.constData());
    }
    if (!properties.gtkApplicationID.isEmpty())
        setUtf8("_GTK_APPLICATION_ID", properties.gtkApplicationID);
    if (!properties.kdeDesktopFile.isEmpty())
        setUtf8("_KDE_NET_WM_DESKTOP_FILE", properties.kdeDesktopFile);
    if (!properties.title.isEmpty())
        setTitle(properties.title);
    if (properties.pid) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
            32, 1, &*properties.pid);
    }
    // Mapped last, so the window manager finds the identity properties in place when it first sees
    // the window.
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
}

X11TestWindow::~X11TestWindow()
{
    // The server destroys the window when its client disconnects.
    xcb_disconnect(connection_);
}

void X11TestWindow::setUtf8(const char* name, const QByteArray& value)
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_->atom(name),
        atoms_->atom("UTF8_STRING"), 8, uint32_t(value.size()), value.constData());
    xcb_flush(connection_);
}

void X11TestWindow::setTitle(const QString& title)
{
    setUtf8("_NET_WM_NAME", title.toUtf8());
}

std::vector<uint8_t> X11TestWindow::keysPressed()
{
    // Events the server sent before this reply are read along with it, so the loop below finds
    // them without waiting.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); // a round trip
    std::vector<uint8_t> keys;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The mask drops the SendEvent mark, so key presses sent by another client count too.
        // Events of other kinds are discarded.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
            keys.push_back(reinterpret_cast<xcb_key_press_event_t*>(event)->detail);
        free(event);
    }
    return keys;
}

void X11TestWindow::activate()
{
    // From a pager: the window manager obeys without focus-stealing checks.
    WindowManagerMessage::send(
        connection_, root_, window_, atoms_->atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_flush(connection_);
}
