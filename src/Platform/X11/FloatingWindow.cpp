/*
 * Asks for a window to be sticky, above others and absent from task bars and pagers, by two routes
 * that share one list of states. Before the map the properties are written on the window itself;
 * afterwards the same wishes go out as messages, since a mapped window's state is the window
 * manager's to change.
 */
#include "Platform/X11/FloatingWindow.h"

#include "Platform/X11/WindowManagerMessage.h"
#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

#include <algorithm>
#include <vector>
#include <xcb/xcb.h>

namespace FloatingWindow {

namespace {

constexpr uint32_t allDesktops = 0xFFFFFFFF;
constexpr uint32_t stateAdd = 1;

std::vector<uint32_t> panelStates()
{
    return {XcbSession::atom("_NET_WM_STATE_STICKY"), XcbSession::atom("_NET_WM_STATE_SKIP_TASKBAR"),
        XcbSession::atom("_NET_WM_STATE_SKIP_PAGER"), XcbSession::atom("_NET_WM_STATE_ABOVE")};
}

} // namespace

void prepareBeforeMap(uint32_t window)
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c || !window)
        return;
    const uint32_t stateAtom = XcbSession::atom("_NET_WM_STATE");
    std::vector<uint32_t> states;
    // The write below replaces the whole property, so the states already there are read first and
    // carried over.
    if (const XcbReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, stateAtom, XCB_ATOM_ATOM, 0, 64), nullptr)}) {
        if (reply->format == 32) {
            const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
            // The length is in bytes and an atom takes four: 12 bytes give 3 atoms.
            states.assign(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4);
        }
    }
    for (uint32_t state : panelStates()) {
        // Skips an atom that is 0 and a state the window already carries, so none is listed twice.
        if (state && std::find(states.begin(), states.end(), state) == states.end())
            states.push_back(state);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, stateAtom, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
        states.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XcbSession::atom("_NET_WM_DESKTOP"),
        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
}

void requestAfterMap(uint32_t window)
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c || !window)
        return;
    const uint32_t root = XcbSession::rootWindow();
    const uint32_t stateAtom = XcbSession::atom("_NET_WM_STATE");
    const std::vector<uint32_t> states = panelStates();
    // A request names at most two states.
    for (size_t i = 0; i < states.size(); i += 2) {
        // Four states make two messages, the first with states 0 and 1, the second with 2 and 3;
        // an odd count would leave 0 here, for no second state.
        const uint32_t second = i + 1 < states.size() ? states[i + 1] : 0;
        WindowManagerMessage::send(c, root, window, stateAtom, {stateAdd, states[i], second, 2, 0});
    }
    WindowManagerMessage::send(c, root, window, XcbSession::atom("_NET_WM_DESKTOP"), {allDesktops, 2, 0, 0, 0});
    // xcb buffers requests, so the flush sends them now instead of with some later call.
    xcb_flush(c);
}

} // namespace FloatingWindow
