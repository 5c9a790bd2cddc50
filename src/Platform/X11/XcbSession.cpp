/*
 * Answers questions about the X server over the connection Qt holds, which `connection` looks up
 * afresh on each call, so the other functions need no setup and return an empty answer without it.
 * Selection and tray queries first turn a name into an atom through a shared cache, then make
 * blocking round trips. `topLevelOf` works on whichever connection it is given, and
 * `openPrivateConnection` makes a separate one.
 */
#include "Platform/X11/XcbSession.h"

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbReply.h"
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <xcb/xcb.h>

namespace XcbSession {

xcb_connection_t* connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

uint32_t rootWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : 0;
}

uint32_t atom(const QByteArray& name)
{
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    // One cache per Qt connection; a new application object brings a new connection and a new cache.
    static std::mutex mutex;
    static std::shared_ptr<XcbAtoms> cache;
    std::shared_ptr<XcbAtoms> atoms;
    {
        std::lock_guard lock(mutex);
        if (!cache || cache->connection() != c)
            cache = std::make_shared<XcbAtoms>(c);
        // The copy keeps this cache alive if another thread replaces the static one, and lets the
        // round trip below run without the lock.
        atoms = cache;
    }
    return atoms->atom(name);
}

bool ownsSelection(const QByteArray& selection)
{
    xcb_connection_t* c = connection();
    const uint32_t name = atom(selection);
    if (!c || !name)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, name), nullptr));
    if (!reply || reply->owner == XCB_WINDOW_NONE)
        return false;
    // Every resource a client makes carries the id base the server gave its connection.
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Clearing the mask's bits leaves the client's part of the id: with base 0x4600000 and mask
    // 0x1fffff, owner 0x4600007 gives 0x4600000 and is ours, while 0x4800007 gives 0x4800000 and
    // is not.
    return (reply->owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

QRect systemTrayGeometry()
{
    xcb_connection_t* c = connection();
    const uint32_t name = atom("_NET_SYSTEM_TRAY_S0");
    if (!c || !name)
        return {};
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, name), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, owner->owner), nullptr));
    // A window's geometry gives its position relative to its parent, so the window's own (0, 0) is
    // translated to the root instead. The owner may vanish between requests, hence the check of
    // both replies.
    const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, owner->owner, rootWindow(), 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

uint32_t topLevelOf(xcb_connection_t* c, uint32_t window)
{
    if (!c || window == XCB_WINDOW_NONE)
        return 0;
    uint32_t current = window;
    // A window tree is shallow; the bound only guards against a server that answers nonsense.
    for (int depth = 0; depth < 64; ++depth) {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree)
            return 0;
        const uint32_t parent = tree->parent;
        const uint32_t root = tree->root;
        // For a client 0x30 inside a frame 0x20 on root 0x10, the first pass climbs to 0x20 and
        // the second returns it, as its parent is the root.
        if (current == root || parent == root || parent == XCB_WINDOW_NONE)
            return current;
        current = parent;
    }
    return 0;
}

PrivateConnection openPrivateConnection()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through a connection object in an error state, which still has
    // to be disconnected to be freed.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return {};
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen the display string chose; a number past the last screen leaves `rem` at
    // 0.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return {};
    }
    // The caller now owns the connection and must disconnect it; the struct does not.
    return {c, it.data->root};
}

} // namespace XcbSession
