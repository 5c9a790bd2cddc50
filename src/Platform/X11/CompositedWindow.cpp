#include "Platform/X11/CompositedWindow.h"

#include "Platform/X11/Compositor.h"
#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <set>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace CompositedWindow {

namespace {

// How long the first paint after a map waits for the compositing manager to watch the new frame: it
// came to watch within 10 to 20 ms where this was measured (bench/README.md, "Tuning tricks").
constexpr qint64 watchWaitMs = 100;
// When it did not come to watch in time: when the frame is declared opaque once more.
constexpr int lateRetryMs = 200;

void markNoShadow(xcb_connection_t* c, uint32_t target)
{
    const uint32_t none = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, XcbSession::atom("_COMPTON_SHADOW"), XCB_ATOM_CARDINAL,
        32, 1, &none);
}

// Fully opaque as a whole: only the window's own alpha decides what shows through.
void markOpaque(xcb_connection_t* c, uint32_t target)
{
    const uint32_t opaque = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, XcbSession::atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL,
        32, 1, &opaque);
    xcb_flush(c);
}

// Whether some client listens for property changes on the window.
bool propertiesWatched(xcb_connection_t* c, uint32_t window)
{
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_PROPERTY_CHANGE);
}

// Whether two windows were made by the same client: the server gives each client its own range of ids.
bool sameClient(xcb_connection_t* c, uint32_t a, uint32_t b)
{
    const uint32_t mask = xcb_get_setup(c)->resource_id_mask;
    return (a & ~mask) == (b & ~mask);
}

// A compositing manager apart from the window manager may have made up its mind about a frame before
// the frame was mapped: xcompmgr -c builds a shadow as for an opaque window when the window manager
// sizes the new frame, before it knows the frame is translucent, and keeps painting it under the
// window once mapped, a dark box through the transparent margin. A change of the frame's opacity
// makes it think again and drop that shadow. The change counts only once the manager watches the
// frame, which it starts to do when it sees the map, so the first paint waits for that (briefly):
// nothing is drawn with the shadow under it.
void settleFrame(uint32_t window)
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return;
    // Only a window manager's frame is new at each map; without one, the window keeps what the manager
    // learnt of it at its first map.
    const uint32_t frame = XcbSession::topLevelOf(c, window);
    const uint32_t manager = Compositor::managerWindow();
    if (!frame || frame == window || !manager || sameClient(c, manager, frame))
        return;
    QElapsedTimer waited;
    waited.start();
    while (!propertiesWatched(c, frame) && waited.elapsed() < watchWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    markOpaque(c, frame);
    if (!propertiesWatched(c, frame)) {
        QTimer::singleShot(lateRetryMs, QCoreApplication::instance(), [frame, window] {
            xcb_connection_t* c = XcbSession::connection();
            if (c && XcbSession::topLevelOf(c, window) == frame)
                markOpaque(c, frame);
        });
    }
}

// Managers read the property from the top-level window they composite, which is the window manager's
// frame once it has taken the window in: the frame is marked as soon as the window is put into it.
// A window about to be mapped has its frame settled at its first exposure, before Qt paints it.
class FrameWatch final : public QAbstractNativeEventFilter {
public:
    std::set<uint32_t> windows;
    std::set<uint32_t> awaitingExposure;

    static FrameWatch& shared()
    {
        static FrameWatch* watch = [] {
            auto* w = new FrameWatch;
            QCoreApplication::instance()->installNativeEventFilter(w);
            return w;
        }();
        return *watch;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_REPARENT_NOTIFY) {
            const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
            xcb_connection_t* c = XcbSession::connection();
            if (c && windows.count(reparent->window) && reparent->parent != XcbSession::rootWindow()) {
                markNoShadow(c, reparent->parent);
                xcb_flush(c);
            }
        } else if (kind == XCB_EXPOSE) {
            const auto* expose = static_cast<const xcb_expose_event_t*>(message);
            if (awaitingExposure.erase(expose->window))
                settleFrame(expose->window);
        }
        return false;
    }
};

} // namespace

void declareOwnShadow(uint32_t window)
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c || !window)
        return;
    FrameWatch::shared().windows.insert(window);
    markNoShadow(c, window);
    const uint32_t frame = XcbSession::topLevelOf(c, window);
    if (frame && frame != window)
        markNoShadow(c, frame);
    xcb_flush(c);
}

void settleBeforeFirstPaint(uint32_t window)
{
    if (XcbSession::connection() && window)
        FrameWatch::shared().awaitingExposure.insert(window);
}

void shapeFrame(uint32_t window, const QRegion& shape)
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c || !window)
        return;
    const uint32_t frame = XcbSession::topLevelOf(c, window);
    if (!frame || frame == window)
        return;
    const XcbReply<xcb_translate_coordinates_reply_t> offset(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, frame, 0, 0), nullptr));
    if (!offset)
        return;
    // The extension answers requests only once its version has been asked on the connection.
    static xcb_connection_t* asked = nullptr;
    if (asked != c) {
        const XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        asked = c;
    }
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : shape)
        rectangles.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    const xcb_xfixes_region_t region = xcb_generate_id(c);
    xcb_xfixes_create_region(c, region, uint32_t(rectangles.size()), rectangles.data());
    xcb_xfixes_set_window_shape_region(c, frame, XCB_SHAPE_SK_BOUNDING, offset->dst_x, offset->dst_y, region);
    xcb_xfixes_destroy_region(c, region);
    xcb_flush(c);
}

bool reportsConfiguredSizes()
{
    return XcbSession::connection() != nullptr;
}

std::optional<QSize> configuredSize(const QByteArray& eventType, void* message, uint32_t window)
{
    if (eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return std::nullopt;
    const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
    if (configure->window != window)
        return std::nullopt;
    return QSize(configure->width, configure->height);
}

void setBlurBehind(uint32_t window, const std::vector<QRect>& area)
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c || !window)
        return;
    const uint32_t property = XcbSession::atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (area.empty()) {
        // An empty value would ask for the whole window: the property goes instead.
        xcb_delete_property(c, window, property);
    } else {
        // x, y, width, height for each rectangle.
        std::vector<uint32_t> values;
        values.reserve(area.size() * 4);
        for (const QRect& r : area) {
            values.push_back(uint32_t(r.x()));
            values.push_back(uint32_t(r.y()));
            values.push_back(uint32_t(r.width()));
            values.push_back(uint32_t(r.height()));
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32,
            uint32_t(values.size()), values.data());
    }
    xcb_flush(c);
}

} // namespace CompositedWindow
