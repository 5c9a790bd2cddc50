#pragma once

#include <QDBusConnection>
#include <QString>

// A keyboard on mutter's seat, for tests on headless mutter (which has no input device of its own, so
// that no Wayland client there could set the clipboard): a session of mutter's own remote desktop
// service on the session bus (org.gnome.Mutter.RemoteDesktop), whose virtual keyboard joins the seat
// once a key is sent. Stopped when the object goes.
class MutterKeyboard {
public:
    MutterKeyboard();
    ~MutterKeyboard();
    MutterKeyboard(const MutterKeyboard&) = delete;
    MutterKeyboard& operator=(const MutterKeyboard&) = delete;

    bool isValid() const { return !session_.isEmpty(); }
    // Presses and releases the key of evdev code `code` (KEY_LEFTSHIFT is 42).
    bool tap(unsigned code);
    bool press(unsigned code, bool down);

private:
    QDBusConnection bus_;
    QString session_;
};
