/*
 * Answers focus questions from the window list's last completed state and passes its activation
 * callbacks on as a queued signal. Each query copies a window out of the list afresh, so two calls
 * in a row may differ.
 */
#include "Platform/Wayland/WaylandWindowFocus.h"

#include <QCoreApplication>
#include <QPointer>

#include "Platform/Wayland/WaylandToplevels.h"

WaylandWindowFocus::WaylandWindowFocus(std::shared_ptr<WaylandToplevels> toplevels, XWaylandFocus xwaylandFocus)
    : toplevels_(std::move(toplevels)), xwaylandFocus_(std::move(xwaylandFocus))
{
    // Told on the connection's thread; announced on this object's.
    QPointer<WaylandWindowFocus> self(this);
    handler_ = toplevels_->addActivationHandler([self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                // The call is queued to the application object, so it can outlive this one; the
                // pointer is then null and nothing is emitted.
                if (self)
                    Q_EMIT self->activeWindowChanged();
            },
            Qt::QueuedConnection);
    });
}

WaylandWindowFocus::~WaylandWindowFocus()
{
    toplevels_->removeActivationHandler(handler_);
}

bool WaylandWindowFocus::exists(WindowId window)
{
    return toplevels_->find(window).has_value();
}

bool WaylandWindowFocus::hasFocus(WindowId window)
{
    const auto front = toplevels_->activated();
    if (!front || front->id != window)
        return false;
    // Compares an optional with false: true and none (no such X window) both pass, and only a
    // definite false denies the focus.
    return !xwaylandFocus_ || xwaylandFocus_(front->appId, front->title) != false;
}

void WaylandWindowFocus::activate(WindowId window, uint32_t)
{
    // Only posts the request, so hasFocus may still be false right after this returns.
    toplevels_->activate(window);
}

WindowApplication WaylandWindowFocus::applicationOf(WindowId window)
{
    const auto toplevel = toplevels_->find(window);
    return toplevel ? WindowApplication{toplevel->appId, {}, {}} : WindowApplication{};
}

std::optional<WindowFocus::WindowId> WaylandWindowFocus::frontmostWindow()
{
    const auto front = toplevels_->activated();
    if (!front || WaylandToplevels::isOwnApplication(front->appId))
        return std::nullopt;
    return front->id;
}
