#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "Support/PrivateSessionBus.h"

struct xcb_connection_t;

// Mousepad, a GTK 3 text editor, as another application on the test's display: it edits an empty file
// of the test's own, on a session bus of its own and with its settings kept in memory. What was pasted
// into it is read back by saving the file.
class Mousepad {
public:
    Mousepad();
    ~Mousepad();
    Mousepad(const Mousepad&) = delete;
    Mousepad& operator=(const Mousepad&) = delete;

    // Its main window, once the window manager names it active; 0 when it never came up.
    uint32_t window() const { return window_; }
    // True while its title says the text differs from the saved file.
    bool isModified() const;
    // Types Ctrl+S into it (it must have the keyboard) and answers the file once the title says it is
    // saved; the file as it was when that never happens.
    QByteArray save();
    QByteArray savedText() const;

private:
    QByteArray title(uint32_t window) const;

    PrivateSessionBus bus_;
    QTemporaryDir folder_;
    QString file_;
    QProcess process_;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    uint32_t window_ = 0;
    uint32_t nameAtom_ = 0;
};
