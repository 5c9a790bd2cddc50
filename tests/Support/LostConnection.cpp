/*
 * Breaks the shared Wayland connection by binding a registry name the compositor never announced,
 * then polls the keeper until a replacement is up.
 */
#include "Support/LostConnection.h"

#include <wayland-client.h>

#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Support/Xclip.h"

LostConnection LostConnection::lose()
{
    LostConnection lost;
    lost.connection = WaylandConnection::shared();
    if (!lost.connection)
        return lost;
    // Read before the bad bind is posted: a count taken later could already include this loss, and
    // waitForNew would then wait for a second one.
    lost.lossesBefore = WaylandConnectionKeeper::shared().status().losses;
    lost.connection->post([c = lost.connection.get()] { wl_registry_bind(c->registry(), 0xFFFFFF, &wl_seat_interface, 1); });
    if (!waitUntil([&] { return !lost.connection->isAlive(); }))
        lost.connection.reset();
    return lost;
}

bool LostConnection::waitForNew(int milliseconds) const
{
    return waitUntil([&] {
        const WaylandConnectionKeeper::Status status = WaylandConnectionKeeper::shared().status();
        // Both halves are needed, as `up` alone could still describe the connection being lost;
        // with lossesBefore 2, only up with 3 or more passes.
        return status.up && status.losses > lossesBefore;
    }, milliseconds);
}
