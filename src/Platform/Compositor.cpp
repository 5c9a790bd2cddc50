/*
 * Tells whether a compositing manager runs on the X screen in use, by asking the X server who owns
 * that screen's manager selection; without an X connection the answer is no.
 */
#include "Platform/Compositor.h"

#include "Platform/XcbReply.h"
#include "Platform/XcbSession.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace Compositor {

bool isRunning()
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return false;
    // The manager of screen n owns the selection _NET_WM_CM_Sn (EWMH, "Compositing Managers").
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The selection's name ends in the screen's number, which is its position in the setup's list
    // of roots: a match on the second root gives "_NET_WM_CM_S1".
    int screen = 0;
    const uint32_t root = XcbSession::rootWindow();
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it), ++screen) {
        if (it.data->root == root)
            break;
    }
    const uint32_t selection = XcbSession::atom("_NET_WM_CM_S" + QByteArray::number(screen));
    if (!selection)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    return owned;
}

} // namespace Compositor
