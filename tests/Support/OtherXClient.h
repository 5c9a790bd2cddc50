#pragma once

#include <cstdint>

struct xcb_connection_t;

// A second X client on the test's display (its own connection), to hold key grabs the way another
// program would.
class OtherXClient {
public:
    static constexpr std::uint16_t shiftMask = 1 << 0;
    static constexpr std::uint16_t superMask = 1 << 6;

    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool isConnected() const;
    // Grabs the X keycode with exactly these modifiers on the root window; true when the grab was had.
    bool grabKey(std::uint8_t keycode, std::uint16_t modifiers);
    void ungrabKey(std::uint8_t keycode, std::uint16_t modifiers);
    // Takes the whole keyboard, as a password prompt or a screen locker does; true when it was had.
    bool grabKeyboard();
    void ungrabKeyboard();
    // The modifier and lock bits the server has on now (Shift, Lock, Control, Mod1 to Mod5).
    std::uint16_t modifierState();

private:
    xcb_connection_t* connection_;
    std::uint32_t root_ = 0;
};
