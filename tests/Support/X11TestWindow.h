#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class XcbAtoms;
struct xcb_connection_t;

// A top-level window of another X client, with the identity properties a test gives it.
class X11TestWindow {
public:
    struct Properties {
        QByteArray wmInstance;
        QByteArray wmClass;
        QByteArray gtkApplicationID;
        QByteArray kdeDesktopFile;
        QString title;
        std::optional<uint32_t> pid = std::nullopt; // its _NET_WM_PID
    };

    explicit X11TestWindow(const Properties& properties);
    ~X11TestWindow();
    X11TestWindow(const X11TestWindow&) = delete;
    X11TestWindow& operator=(const X11TestWindow&) = delete;

    uint32_t id() const { return window_; }
    // Asks the window manager to activate the window (as a pager would).
    void activate();
    void setTitle(const QString& title);
    // The key codes of the key presses the window was sent since the last call, in order, once the server
    // has answered a request sent after them.
    std::vector<uint8_t> keysPressed();

private:
    void setUtf8(const char* name, const QByteArray& value);

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<XcbAtoms> atoms_;
    uint32_t root_ = 0;
    uint32_t window_ = 0;
};
