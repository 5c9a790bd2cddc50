#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class XcbAtoms;
struct xcb_connection_t;

// Plays the window manager of an XWayland session, which holds the X clipboard for the Wayland side:
// it owns CLIPBOARD with `initialText` from the start, and each time the watched window is unmapped
// (the panel hides, the focus moves on) it takes CLIPBOARD again with the server's current time,
// serving as text whatever the clipboard held at that moment. Served from a thread of its own.
class X11ClipboardBridge {
public:
    explicit X11ClipboardBridge(QByteArray initialText);
    ~X11ClipboardBridge();
    X11ClipboardBridge(const X11ClipboardBridge&) = delete;
    X11ClipboardBridge& operator=(const X11ClipboardBridge&) = delete;

    bool isValid() const { return connection_ != nullptr; }
    // Starts watching `window` for its unmapping.
    void watch(uint32_t window);
    // How often it has taken the clipboard after an unmapping.
    int takes() const { return takes_; }
    QByteArray text() const;

private:
    void serve();
    void takeOver();
    void answer(const void* requestEvent);

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<XcbAtoms> atoms_;
    uint32_t window_ = 0;
    uint32_t clipboard_ = 0, utf8_ = 0, targets_ = 0, property_ = 0;
    mutable std::mutex mutex_;
    QByteArray text_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> takes_{0};
    std::thread thread_;
};
