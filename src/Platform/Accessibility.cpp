#include "Platform/Accessibility.h"

#include "Platform/WaylandSession.h"

bool Accessibility::isWaylandSession()
{
    return WaylandSession::isLive();
}
