#include <gtest/gtest.h>

#include "Platform/Wayland/WaylandSession.h"

// Tavrix in a mutter session (mutter --headless --wayland, XWayland on), as GNOME runs it.
TEST(SessionMutterTest, TheCompositorIsMutter)
{
    ASSERT_TRUE(WaylandSession::isLive());
    EXPECT_EQ(WaylandSession::compositorName(), "mutter");
}
