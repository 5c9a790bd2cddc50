#include <gtest/gtest.h>

#include "Platform/Wayland/WaylandToplevels.h"

// Tavrix's own windows are told by the names Qt gives them: the desktop-file id, the application's name,
// and the program's name as the launch gave it (not read from the process by the list itself).
TEST(WaylandToplevelsTest, OwnWindowsAreToldByTheNamesTheLaunchGave)
{
    WaylandToplevels::setProgramName(QStringLiteral("tavrix-as-started"));
    EXPECT_TRUE(WaylandToplevels::isOwnApplication(QStringLiteral("tavrix-as-started")));
    EXPECT_TRUE(WaylandToplevels::isOwnApplication(QStringLiteral("app.tavrix.Tavrix")));
    EXPECT_FALSE(WaylandToplevels::isOwnApplication(QStringLiteral("foot")));
    EXPECT_FALSE(WaylandToplevels::isOwnApplication(QString()));
    WaylandToplevels::setProgramName(QStringLiteral("unit_tests")); // as the test program was started
}
