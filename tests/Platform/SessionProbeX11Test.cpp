/*
 * Runs the session probe against a live X server, with the keyboard free, held by a second client
 * and released, then with DISPLAY naming a display expected not to exist.
 */
#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "Platform/SessionProbe.h"
#include "Platform/X11/XcbSession.h"

namespace {

TEST(SessionProbe, SeesXTestAndAKeyboardHeldByAnotherClient)
{
    EXPECT_EQ(SessionProbe::pasteAccess(), Accessibility::Access::granted);
    EXPECT_EQ(SessionProbe::keyboardGrab(), SessionProbe::KeyboardGrab::free);
    // The probe let go of its own grab at once: asking again finds the keyboard free again.
    EXPECT_EQ(SessionProbe::keyboardGrab(), SessionProbe::KeyboardGrab::free);

    // A grab belongs to one connection, and its holder may grab again, so only a separate client
    // can make the keyboard look held.
    const XcbSession::PrivateConnection other = XcbSession::openPrivateConnection();
    ASSERT_TRUE(other.connection);
    // Waiting for the reply ensures the server has handled the grab before the probe asks.
    xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply(other.connection,
        xcb_grab_keyboard(other.connection, 0, other.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    free(grab);
    EXPECT_EQ(SessionProbe::keyboardGrab(), SessionProbe::KeyboardGrab::held);
    // Closing the connection also ends its grab.
    xcb_disconnect(other.connection);
    EXPECT_EQ(SessionProbe::keyboardGrab(), SessionProbe::KeyboardGrab::free);
}

TEST(SessionProbe, NoDisplayIsNotChecked)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":999");
    // Failing to connect must not pass for a free keyboard.
    EXPECT_EQ(SessionProbe::keyboardGrab(), SessionProbe::KeyboardGrab::unchecked);
    EXPECT_EQ(SessionProbe::pasteAccess(), Accessibility::Access::otherDisplay);
    qputenv("DISPLAY", display);
}

} // namespace
