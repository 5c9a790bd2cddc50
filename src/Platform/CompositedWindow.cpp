#include "Platform/CompositedWindow.h"

#include "Platform/XcbSession.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <set>
#include <xcb/xcb.h>

namespace CompositedWindow {

namespace {

void markNoShadow(xcb_connection_t* c, uint32_t target)
{
    const uint32_t none = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, XcbSession::atom("_COMPTON_SHADOW"), XCB_ATOM_CARDINAL,
        32, 1, &none);
}

// Managers read the property from the top-level window they composite, which is the window manager's
// frame once it has taken the window in: the frame is marked as soon as the window is put into it.
class FrameWatch final : public QAbstractNativeEventFilter {
public:
    std::set<uint32_t> windows;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_REPARENT_NOTIFY)
            return false;
        const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
        xcb_connection_t* c = XcbSession::connection();
        if (c && windows.count(reparent->window) && reparent->parent != XcbSession::rootWindow()) {
            markNoShadow(c, reparent->parent);
            xcb_flush(c);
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
    static FrameWatch* watch = [] {
        auto* w = new FrameWatch;
        QCoreApplication::instance()->installNativeEventFilter(w);
        return w;
    }();
    watch->windows.insert(window);
    markNoShadow(c, window);
    const uint32_t frame = XcbSession::topLevelOf(c, window);
    if (frame && frame != window)
        markNoShadow(c, frame);
    xcb_flush(c);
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
