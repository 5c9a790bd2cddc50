#pragma once

#include <memory>

#include "Platform/Workspace.h"

class DesktopEntryIndex;
class KWinActiveWindow;

// The application in front on KWin, as its scripting reports the active window (`KWinActiveWindow`):
// a Wayland-native window by the desktop entry KWin found for it or its app id, mapped to a desktop-file
// id as on other compositors. An XWayland window is named by `fallback` (the X11 workspace, which reads
// its GTK id or desktop file and knows Tavrix's own windows) while that one names the same window;
// until KWin's first report, or where KWin does not report, `fallback` answers alone.
class KWinWorkspace final : public Workspace {
public:
    KWinWorkspace(std::unique_ptr<Workspace> fallback, std::shared_ptr<KWinActiveWindow> kwin,
        const DesktopEntryIndex* index = nullptr);
    ~KWinWorkspace() override;

    FrontmostApplication frontmostApplication() const override;
    // Only an X11 clipboard owner can be told: a Wayland copy does not say which client made it, and the
    // application in front is the best guess there.
    std::optional<FrontmostApplication> copyingApplication(const FrontmostApplication& front) const override;
    std::optional<QString> applicationIconName(const QString& identity) const override;
    bool seesEveryApplication() const override;

private:
    std::unique_ptr<Workspace> fallback_;
    std::shared_ptr<KWinActiveWindow> kwin_;
    const DesktopEntryIndex* index_;
};
