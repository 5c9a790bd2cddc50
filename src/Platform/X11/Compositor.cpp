/*
 * Asks the X server which window composites the screen and whether blur behind windows is on
 * offer. isRunning rests on managerWindow, which works out the screen's number, builds the
 * selection's name from it and asks for the owner. No answer is kept between calls, and a missing
 * connection or reply counts as no.
 */
#include "Platform/X11/Compositor.h"

#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace Compositor {

bool isRunning()
{
    return managerWindow() != XCB_WINDOW_NONE;
}

uint32_t managerWindow()
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return XCB_WINDOW_NONE;
    // The manager of screen n owns the selection _NET_WM_CM_Sn (EWMH, "Compositing Managers").
    const xcb_setup_t* setup = xcb_get_setup(c);
    int screen = 0;
    const uint32_t root = XcbSession::rootWindow();
    // Screens are counted in the setup's order until the root matches: a match on the second
    // leaves 1 and gives _NET_WM_CM_S1.
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it), ++screen) {
        if (it.data->root == root)
            break;
    }
    const uint32_t selection = XcbSession::atom("_NET_WM_CM_S" + QByteArray::number(screen));
    if (!selection)
        return XCB_WINDOW_NONE;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply ? reply->owner : uint32_t(XCB_WINDOW_NONE);
}

bool offersBlurBehind()
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return false;
    const uint32_t property = XcbSession::atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (!property)
        return false;
    // Present with any type and value: only its presence is the announcement.
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, XcbSession::rootWindow(), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    // The requested length of 0 brings back no value but still the type, which is XCB_NONE when
    // the property is missing.
    return reply && reply->type != XCB_NONE;
}

} // namespace Compositor
