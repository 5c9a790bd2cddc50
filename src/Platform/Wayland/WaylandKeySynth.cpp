#include "Platform/Wayland/WaylandKeySynth.h"

#include <chrono>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "Platform/Wayland/PasteKeymap.h"
#include "Platform/Wayland/WaylandConnection.h"
#include "Util/Log.h"
#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

struct WaylandKeySynth::Devices {
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;

    ~Devices()
    {
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager)
            zwp_virtual_keyboard_manager_v1_destroy(manager);
        if (fakeInput)
            org_kde_kwin_fake_input_destroy(fakeInput);
    }
};

namespace {

// The compositor maps the keymap from a file: a sealed memory file holding the text and its final NUL.
bool sendKeymap(zwp_virtual_keyboard_v1* keyboard, const PasteKeymap& keymap)
{
    const int fd = memfd_create("tavrix-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    const size_t size = size_t(keymap.text.size()) + 1;
    const bool written = write(fd, keymap.text.constData(), size) == ssize_t(size);
    if (written) {
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    }
    close(fd); // the request carries a duplicate
    return written;
}

uint32_t milliseconds()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Version 4 of KWin's fake input is the first that types keys.
constexpr uint32_t fakeInputKeysVersion = 4;

} // namespace

std::optional<WaylandKeySynth::Kind> WaylandKeySynth::kindFor(const WaylandSession::Offers& offers, bool keymapReady)
{
    if (offers.virtualKeyboard && keymapReady)
        return Kind::virtualKeyboard;
    if (offers.kdeFakeInput)
        return Kind::kdeFakeInput;
    return std::nullopt;
}

std::unique_ptr<WaylandKeySynth> WaylandKeySynth::create(std::shared_ptr<WaylandConnection> connection)
{
    if (!connection)
        return nullptr;
    const std::optional<PasteKeymap>& keymap = PasteKeymap::shared();
    WaylandSession::Offers offers;
    offers.virtualKeyboard = connection->offers("zwp_virtual_keyboard_manager_v1");
    offers.kdeFakeInput = connection->offers("org_kde_kwin_fake_input", fakeInputKeysVersion);
    const std::optional<Kind> kind = kindFor(offers, keymap.has_value());
    if (!kind)
        return nullptr;
    auto devices = std::make_unique<Devices>();
    bool made = false;
    connection->run([&] {
        if (*kind == Kind::virtualKeyboard) {
            if (!connection->seat())
                return;
            devices->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                connection->bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
            if (!devices->manager)
                return;
            devices->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(devices->manager, connection->seat());
            // A key sent before the keymap is a protocol error, so the keyboard is only kept with one.
            made = sendKeymap(devices->keyboard, *keymap);
            return;
        }
        devices->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            connection->bind(&org_kde_kwin_fake_input_interface, fakeInputKeysVersion, fakeInputKeysVersion));
        if (devices->fakeInput) {
            org_kde_kwin_fake_input_authenticate(devices->fakeInput, "Tavrix", "Pastes the item you pick from its history");
            made = true;
        }
    });
    // A compositor that refuses the keyboard ends the connection with a protocol error: seen here.
    made = made && connection->roundtrip() && connection->isAlive();
    if (!made) {
        Log::warning(Log::ui(), "the compositor gave Tavrix no keyboard to paste with; choosing an item copies it only");
        // Posted work runs on a lost connection too: the devices go there, once.
        Devices* unused = devices.release();
        connection->run([unused] { delete unused; });
        return nullptr;
    }
    return std::unique_ptr<WaylandKeySynth>(new WaylandKeySynth(std::move(connection), std::move(devices), *kind));
}

WaylandKeySynth::WaylandKeySynth(std::shared_ptr<WaylandConnection> connection, std::unique_ptr<Devices> devices, Kind kind)
    : connection_(std::move(connection)), devices_(std::move(devices)), kind_(kind)
{
}

WaylandKeySynth::~WaylandKeySynth()
{
    // The protocol objects go on the thread they were made on, which runs posted work even after the
    // compositor ended the connection.
    Devices* devices = devices_.release();
    connection_->run([devices] { delete devices; });
}

bool WaylandKeySynth::sendPaste(PasteKey key)
{
    if (key == PasteKey::none)
        return false;
    const bool shifted = key == PasteKey::controlShiftV;
    Devices* devices = devices_.get();
    const Kind kind = kind_;
    const bool posted = connection_->run([devices, kind, key, shifted] {
        if (kind == Kind::virtualKeyboard) {
            // The keyboard's modifiers are its own, told apart from its keys: they are down for the V alone.
            const PasteKeymap& keymap = *PasteKeymap::shared();
            zwp_virtual_keyboard_v1* keyboard = devices->keyboard;
            const std::vector<std::uint32_t> chord = pasteChord(key, {keymap.control, keymap.shift, keymap.v});
            const auto press = [&](std::uint32_t code, bool down) {
                zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), code,
                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
            };
            for (auto code = chord.begin(); code != chord.end() - 1; ++code)
                press(*code, true);
            zwp_virtual_keyboard_v1_modifiers(keyboard, keymap.controlMask | (shifted ? keymap.shiftMask : 0), 0, 0, 0);
            press(chord.back(), true);
            for (auto code = chord.rbegin(); code != chord.rend(); ++code)
                press(*code, false);
            zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        } else {
            // Fake input takes no keymap: KWin reads these codes in the user's layout (V on most of them).
            org_kde_kwin_fake_input* input = devices->fakeInput;
            const std::vector<std::uint32_t> chord = pasteChord(key, {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_V});
            for (const std::uint32_t code : chord)
                org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            for (auto code = chord.rbegin(); code != chord.rend(); ++code)
                org_kde_kwin_fake_input_keyboard_key(input, *code, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
    });
    if (!posted || !connection_->roundtrip() || !connection_->isAlive()) {
        Log::warning(Log::ui(), "the compositor did not take the typed paste; the item stays on the clipboard");
        return false;
    }
    return true;
}
