/*
 * Creates the one hub at the first call to shared.
 */
#include "Util/NotificationHub.h"

NotificationHub& NotificationHub::shared()
{
    static NotificationHub hub;
    return hub;
}
