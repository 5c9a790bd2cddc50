/*
 * Polls the workspace for its frontmost application until that window ID equals the native ID of
 * the given window, or until the time is up.
 */
#include "Support/ActiveWindow.h"

#include <QStringList>
#include <QWidget>

#include "Platform/DesktopEntryIndex.h"
#include "Platform/X11/X11Workspace.h"
#include "Support/Xclip.h"

bool waitUntilNamedActive(const QWidget& window, int milliseconds)
{
    const DesktopEntryIndex noEntries(QStringList{}); // the machine's applications play no part
    const X11Workspace workspace(&noEntries);
    const uint32_t id = uint32_t(window.winId());
    return waitUntil([&] { return workspace.frontmostApplication().windowID == id; }, milliseconds);
}
