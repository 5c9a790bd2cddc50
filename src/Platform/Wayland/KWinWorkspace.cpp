#include "Platform/Wayland/KWinWorkspace.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "Platform/Wayland/KWinActiveWindow.h"

KWinWorkspace::KWinWorkspace(std::unique_ptr<Workspace> fallback, std::shared_ptr<KWinActiveWindow> kwin,
    const DesktopEntryIndex* index)
    : fallback_(std::move(fallback)), kwin_(std::move(kwin)), index_(index)
{
}

KWinWorkspace::~KWinWorkspace() = default;

FrontmostApplication KWinWorkspace::frontmostApplication() const
{
    if (kwin_->status().state != KWinActiveWindow::State::reporting)
        return fallback_->frontmostApplication();
    const std::optional<KWinActiveWindow::Window> front = kwin_->active();
    if (!front)
        return {};
    // The X11 answer counts only while it is the window KWin has active: XWayland's active-window
    // property may lag behind a move to a Wayland window, and a password manager there must be seen.
    if (front->x11Window) {
        FrontmostApplication x11 = fallback_->frontmostApplication();
        if (x11.windowID == front->x11Window)
            return x11;
    }
    FrontmostApplication app;
    if (!front->caption.isEmpty())
        app.windowTitle = front->caption;
    if (front->pid == QCoreApplication::applicationPid()) {
        app.identity = ownIdentity();
        app.name = QGuiApplication::applicationDisplayName();
        return app;
    }
    const QString appId = front->application().appId;
    if (!appId.isEmpty())
        nameByAppId(app, appId, index_);
    return app;
}

std::optional<FrontmostApplication> KWinWorkspace::copyingApplication(const FrontmostApplication& front) const
{
    // An X11 window in front: the X11 clipboard's owner tells whether it made the copy (a copy made in a
    // Wayland window leaves XWayland's own bridge as that owner, which names nobody).
    if (front.windowID)
        return fallback_->copyingApplication(front);
    return std::nullopt;
}

std::optional<QString> KWinWorkspace::applicationIconName(const QString& identity) const
{
    return fallback_->applicationIconName(identity);
}

bool KWinWorkspace::seesEveryApplication() const
{
    return kwin_->status().state == KWinActiveWindow::State::reporting || fallback_->seesEveryApplication();
}
