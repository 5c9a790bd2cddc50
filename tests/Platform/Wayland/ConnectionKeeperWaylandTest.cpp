#include <gtest/gtest.h>

#include <wayland-client.h>

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Support/Xclip.h" // waitUntil

// A lost connection is followed by a new one, and whoever holds protocol objects hears both: the loss,
// and then the new connection, on which it makes its objects again (the clipboard device, the window
// list, the keyboard). Heard only of the loss, it would ask while nothing is up and then never again.
TEST(ConnectionKeeperWaylandTest, EachLossAndEachNewConnectionAfterItAreAnnounced)
{
    // Shared with the keeper's thread, which stays (waiting on its last connection) after the test.
    struct Heard {
        std::mutex mutex;
        std::vector<std::shared_ptr<WaylandConnection>> connections; // what each announcement found up
    };
    auto heard = std::make_shared<Heard>();
    auto* keeper = new WaylandConnectionKeeper( // never destroyed: its thread ends with the process
        [](QString* failure, const std::function<void()>& stillWaiting) {
            return WaylandConnection::open(nullptr, failure, WaylandConnection::answerTimeoutMs, stillWaiting);
        });
    keeper->addHandler([keeper, heard] {
        const std::shared_ptr<WaylandConnection> now = keeper->connection();
        std::lock_guard lock(heard->mutex);
        heard->connections.push_back(now);
    });
    const std::shared_ptr<WaylandConnection> first = keeper->connection();
    ASSERT_TRUE(first);
    const auto announced = [&] {
        std::lock_guard lock(heard->mutex);
        return heard->connections;
    };
    EXPECT_TRUE(announced().empty()) << "the first connection is no change";

    std::shared_ptr<WaylandConnection> lost = first;
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        // Ended by the compositor for a protocol error of the test's own making, as a lost connection is.
        lost->post([c = lost.get()] { wl_registry_bind(c->registry(), 0xFFFFFF, &wl_seat_interface, 1); });
        ASSERT_TRUE(waitUntil([&] { return announced().size() >= size_t(2 * loss); }, 60000))
            << announced().size() << " announcements";
        const std::vector<std::shared_ptr<WaylandConnection>> seen = announced();
        EXPECT_EQ(seen[2 * loss - 2], nullptr) << "the loss is announced while nothing is up";
        const std::shared_ptr<WaylandConnection>& again = seen[2 * loss - 1];
        ASSERT_TRUE(again) << "the new connection is announced once it is up";
        EXPECT_NE(again, lost);
        EXPECT_TRUE(again->isAlive());
        EXPECT_EQ(keeper->status().losses, loss);
        lost = again;
    }
}
