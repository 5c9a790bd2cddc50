#include <gtest/gtest.h>

#include "Platform/WaylandSession.h"

// Tavrix in a KWin session (kwin_wayland --virtual, XWayland on), as Plasma runs it.
TEST(SessionKWinTest, TheCompositorIsKWin)
{
    ASSERT_TRUE(WaylandSession::isLive());
    EXPECT_EQ(WaylandSession::compositorName(), "kwin_wayland");
}
