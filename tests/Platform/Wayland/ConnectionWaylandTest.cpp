#include <gtest/gtest.h>

#include <wayland-client.h>

#include <atomic>
#include <csignal>
#include <future>
#include <sys/socket.h>

#include "Platform/Wayland/WaylandConnection.h"
#include "Support/Xclip.h"

namespace {

// The compositor's process, from the far end of a connection of the test's own.
pid_t compositorProcess()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 0;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const int read = getsockopt(wl_display_get_fd(display), SOL_SOCKET, SO_PEERCRED, &credentials, &length);
    wl_display_disconnect(display);
    return read == 0 ? credentials.pid : 0;
}

} // namespace

// A compositor that does not answer while a connection opens (stopped here, as a KWin busy at login is
// slow to answer): with the wait to go on, the connection is not given up after the usual time, and comes
// up once the compositor answers.
TEST(ConnectionWaylandTest, AConnectionTheCompositorAnswersLateIsKept)
{
    const pid_t compositor = compositorProcess();
    ASSERT_GT(compositor, 0);
    struct Resume {
        pid_t process;
        ~Resume() { ::kill(process, SIGCONT); }
    } resume{compositor};
    ASSERT_EQ(::kill(compositor, SIGSTOP), 0);
    std::atomic<bool> told{false};
    auto opened = std::async(std::launch::async, [&] {
        QString failure;
        return WaylandConnection::open(nullptr, &failure, 500, [&] { told = true; });
    });
    ASSERT_TRUE(waitUntil([&] { return told.load(); }, 20000));
    EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(1000)), std::future_status::timeout) << "given up";
    ::kill(compositor, SIGCONT);
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::shared_ptr<WaylandConnection> connection = opened.get();
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->offers("wl_seat"));
}
