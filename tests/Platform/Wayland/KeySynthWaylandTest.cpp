#include <gtest/gtest.h>

#include <wayland-client.h>

#include "Platform/Wayland/WaylandConnection.h"
#include "App/PlatformServices.h"
#include "Platform/Wayland/WaylandKeySynth.h"
#include "Support/Xclip.h"

// The virtual keyboard on a real compositor (headless sway) once the compositor has ended the connection
// it was made on.
TEST(KeySynthWayland, AKeyboardOnAConnectionTheCompositorEndedIsLetGoOnce)
{
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    ASSERT_TRUE(connection);
    std::unique_ptr<WaylandKeySynth> keys = WaylandKeySynth::create(connection);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->kind(), WaylandKeySynth::Kind::virtualKeyboard);

    // A protocol error on the same connection: the seat asked for at a version the compositor never offered.
    const std::optional<WaylandConnection::Global> seat = connection->global("wl_seat");
    ASSERT_TRUE(seat);
    void* refused = nullptr;
    connection->run([&] { refused = wl_registry_bind(connection->registry(), seat->name, &wl_seat_interface, seat->version + 1); });
    ASSERT_TRUE(waitUntil([&] { return !connection->isAlive(); }));

    EXPECT_FALSE(keys->sendPaste(PasteKey::controlV));
    keys.reset(); // its devices are destroyed once, on the connection's thread
    connection->run([refused] { wl_proxy_destroy(static_cast<wl_proxy*>(refused)); });
}

// The process's own connection is lost and made again: the paste is typed through a keyboard made on the
// new connection, not through the one that went with the old.
TEST(KeySynthWayland, APasteAfterTheConnectionWasMadeAgainIsTypedOnTheNewOne)
{
    const std::unique_ptr<KeySynth> keys = PlatformServices::keySynth();
    ASSERT_TRUE(keys->sendPaste(PasteKey::controlV));
    const std::shared_ptr<WaylandConnection> lost = WaylandConnection::shared();
    ASSERT_TRUE(lost);
    // Binding a global the compositor never offered is a protocol error: it ends the connection.
    lost->post([c = lost.get()] { wl_registry_bind(c->registry(), 0xFFFFFF, &wl_seat_interface, 1); });
    ASSERT_TRUE(waitUntil([&] { return !lost->isAlive(); }));
    ASSERT_TRUE(waitUntil([&] {
        const auto again = WaylandConnection::shared();
        return again && again != lost;
    }, 60000));
    EXPECT_TRUE(keys->sendPaste(PasteKey::controlV));
}
