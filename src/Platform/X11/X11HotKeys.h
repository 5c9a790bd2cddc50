#pragma once

#include <QAbstractNativeEventFilter>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Platform/HotKeys.h"

struct xcb_connection_t;

// Passive key grabs on the root window over the application's own XCB connection. Super is Mod4, Alt is
// Mod1. Each combination is also grabbed with Caps Lock and Num
// Lock, so the locks do not disable it. Presses are seen through a native event filter on the main thread.
class X11HotKeys final : public HotKeys, private QAbstractNativeEventFilter {
public:
    // Nothing when the application does not run on X11.
    static std::unique_ptr<X11HotKeys> create();
    ~X11HotKeys() override;

    bool grab(HotKeyID id, std::uint16_t keyCode, ModifierKeys modifiers, int* status) override;
    void ungrab(HotKeyID id) override;

    // The X modifier mask of modifier keys, and the X keycode of a key code; no keycode when the key has
    // no code on X11.
    static std::uint16_t modifierMask(ModifierKeys modifiers);
    static std::optional<std::uint8_t> keycode(std::uint16_t keyCode);

private:
    struct Grab {
        HotKeyID id;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };

    X11HotKeys(xcb_connection_t* connection, std::uint32_t root);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::vector<std::uint16_t> lockVariants() const;
    void ungrabCombination(std::uint8_t keycode, std::uint16_t modifiers);
    bool combinationStillGrabbed(std::uint8_t keycode, std::uint16_t modifiers) const;
    bool handlePress(std::uint8_t keycode, std::uint16_t state, std::uint32_t time);
    void handleRelease(std::uint8_t keycode, std::uint32_t time);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::vector<Grab> grabs_;
    // Keys of grabbed combinations that are down, to drop the presses that holding a key repeats.
    std::set<std::uint8_t> down_;
    std::uint8_t lastReleasedKey_ = 0;
    std::uint32_t lastReleaseTime_ = 0;
};
