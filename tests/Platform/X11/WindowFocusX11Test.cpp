#include <gtest/gtest.h>

#include "App/PlatformServices.h"
#include "Platform/WindowFocus.h"
#include "Platform/X11/XcbSession.h"
#include "Support/X11TestWindow.h"
#include "Support/Xclip.h"

#include <xcb/xcb.h>

namespace {

// Sets the root's active-window property as the window manager does when it moves the focus.
void nameActive(uint32_t window)
{
    xcb_connection_t* c = XcbSession::connection();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, XcbSession::rootWindow(), XcbSession::atom("_NET_ACTIVE_WINDOW"),
        XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(c);
}

} // namespace

// Fixed: the focus counted as the target's while the window manager was still moving it there (openbox
// passes it through a window of its own while it handles the panel's unmap), and the Ctrl+V typed then
// was lost: nothing pasted, nothing said. It counts once the window manager also names the window.
TEST(WindowFocusX11, TheFocusCountsOnceTheWindowManagerNamesTheWindowActive)
{
    auto focus = PlatformServices::windowFocus();
    X11TestWindow other({"other", "Other", "", "", "Other window"});
    X11TestWindow target({"target", "Target", "", "", "Target window"});
    target.activate();
    ASSERT_TRUE(waitUntil([&] { return focus->hasFocus(target.id()); }));
    nameActive(other.id()); // the X focus is still in the target
    EXPECT_FALSE(focus->hasFocus(target.id()));
    nameActive(target.id());
    EXPECT_TRUE(focus->hasFocus(target.id()));
}

// A clipboard read names the reader's window: it is the target's program when the X server gave both
// windows from that program's range of ids.
TEST(WindowFocusX11, WindowsOfOneProgram)
{
    auto focus = PlatformServices::windowFocus();
    X11TestWindow target({"target", "Target", "", "", "Target window"});
    X11TestWindow other({"other", "Other", "", "", "Other window"});
    EXPECT_TRUE(focus->sameProgram(target.id(), target.id()));
    EXPECT_TRUE(focus->sameProgram(target.id(), target.id() + 1)); // the next id of the same client
    EXPECT_FALSE(focus->sameProgram(target.id(), other.id()));
    EXPECT_TRUE(focus->sameProgram(target.id(), 0)); // no reader named
}

// Fixed: on KWin the window manager names no window active while a Wayland window is, and XWayland's
// focus stays in a window of the manager's own; that window was taken for the one to paste into, which
// never became active, so no paste was typed. A focused window the manager does not manage is nobody's.
TEST(WindowFocusX11, AFocusedWindowTheManagerDoesNotManageIsNotTheOneInFront)
{
    auto focus = PlatformServices::windowFocus();
    xcb_connection_t* c = XcbSession::connection();
    const uint32_t own = xcb_generate_id(c);
    const uint32_t values[] = {1}; // override-redirect: the window manager leaves it alone, as its own
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, XcbSession::rootWindow(), 0, 0, 10, 10, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, own);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, own, XCB_CURRENT_TIME);
    nameActive(XCB_WINDOW_NONE);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the requests above are done
    EXPECT_EQ(focus->frontmostWindow(), std::nullopt);
    xcb_destroy_window(c, own);
    xcb_flush(c);
}
