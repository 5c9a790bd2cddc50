#pragma once

#include <memory>
#include <optional>

#include "Platform/KeySynth.h"
#include "Platform/Wayland/WaylandSession.h"

class WaylandConnection;

// The paste key typed through the compositor on Tavrix's own Wayland connection: a virtual keyboard
// (zwp_virtual_keyboard_manager_v1, wlroots compositors) with a keymap of its own, else KWin's fake input
// (org_kde_kwin_fake_input, granted to a program whose installed desktop entry asks for it). The keys go
// to whatever surface has the keyboard focus, Wayland-native or on XWayland.
class WaylandKeySynth final : public KeySynth {
public:
    enum class Kind { virtualKeyboard, kdeFakeInput };

    // The way a compositor offering `offers` is typed through, the virtual keyboard first; none when it
    // offers neither (GNOME).
    static std::optional<Kind> kindFor(const WaylandSession::Offers& offers, bool keymapReady);
    // None when the compositor grants neither, or the keyboard could not be made.
    static std::unique_ptr<WaylandKeySynth> create(std::shared_ptr<WaylandConnection> connection);
    ~WaylandKeySynth() override;

    Kind kind() const { return kind_; }
    bool sendPaste(PasteKey key) override;
    // The compositor tells no client which keys are down. With the virtual keyboard none needs to be told:
    // the seat hands the focused window that keyboard's own modifiers (Ctrl alone) while its keys are
    // typed, whatever else is held. KWin's fake input adds to the keys held, unseen here.
    bool modifiersHeld() override { return false; }

    struct Devices;

private:
    WaylandKeySynth(std::shared_ptr<WaylandConnection> connection, std::unique_ptr<Devices> devices, Kind kind);

    std::shared_ptr<WaylandConnection> connection_;
    std::unique_ptr<Devices> devices_; // used and destroyed on the connection's thread only
    Kind kind_;
};
