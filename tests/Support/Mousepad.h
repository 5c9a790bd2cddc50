#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>

#include "Support/PrivateSessionBus.h"

struct xcb_connection_t;

// Mousepad, a GTK 3 text editor, as another application on the test's display: it edits an empty file
// of the test's own, on a session bus of its own and with its settings kept in memory. What was pasted
// into it is read back by saving the file. An X11 client (on XWayland in a Wayland session), or a
// Wayland-native one, whose window and title no X11 client sees.
class Mousepad {
public:
    enum class Display { x11, wayland };
    explicit Mousepad(Display display = Display::x11);
    ~Mousepad();
    Mousepad(const Mousepad&) = delete;
    Mousepad& operator=(const Mousepad&) = delete;

    // Its main window, once the window manager names it active; 0 when it never came up (and always on
    // Wayland).
    uint32_t window() const { return window_; }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }
    // True while its title says the text differs from the saved file (X11 only).
    bool isModified() const;
    // On X11 types Ctrl+S into it (it must have the keyboard) and answers the file once the title says
    // it is saved; the file as it was when that never happens. On Wayland asks its window over its bus
    // to save (the window's own save action, focused or not) and answers the file once it has replied.
    QByteArray save();
    QByteArray savedText() const;

private:
    QByteArray title(uint32_t window) const;
    QByteArray saveThroughBus();

    Display display_;
    PrivateSessionBus bus_;
    std::optional<QDBusConnection> control_; // on Wayland: to its bus, where its window's actions are
    QTemporaryDir folder_;
    QString file_;
    QProcess process_;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t window_ = 0;
    uint32_t nameAtom_ = 0;
};
