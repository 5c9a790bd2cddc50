/*
 * Answers from two sources: the environment, which can be read before any connection exists, and
 * the shared connection, fetched anew on each call, so those answers can change while the program
 * runs.
 */
#include "Platform/Wayland/WaylandSession.h"

#include <QtGlobal>
#include <cstdlib>

#include "Platform/Wayland/WaylandConnection.h"

namespace WaylandSession {

bool isSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
}

bool isLive()
{
    return WaylandConnection::shared() != nullptr;
}

QString compositorName()
{
    const auto connection = WaylandConnection::shared();
    return connection ? connection->compositorName() : QString();
}

Offers offers()
{
    Offers offers;
    const auto connection = WaylandConnection::shared();
    if (!connection)
        return offers;
    offers.extDataControl = connection->offers("ext_data_control_manager_v1");
    offers.wlrDataControl = connection->offers("zwlr_data_control_manager_v1", 2);
    offers.virtualKeyboard = connection->offers("zwp_virtual_keyboard_manager_v1");
    offers.kdeFakeInput = connection->offers("org_kde_kwin_fake_input", 4);
    offers.foreignToplevels = connection->offers("zwlr_foreign_toplevel_manager_v1");
    offers.plasmaWindows = connection->offers("org_kde_plasma_window_management");
    return offers;
}

void chooseWindowPlatform()
{
    // Without DISPLAY there is no X server for the xcb platform to reach, so Qt's own choice
    // stands.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY") || !isSession())
        return;
    // The 1 overwrites: a variable set but empty passes the check above, and with 0 setenv would
    // leave it empty.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace WaylandSession
