#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class XcbAtoms;
struct xcb_connection_t;

// Another X client that owns the CLIPBOARD selection with the given targets, served from a thread of
// its own. A silent owner takes the selection and never answers; `vanish` drops the connection at once.
class X11ClipboardOwner {
public:
    enum class Behaviour { answers, silent };
    using Formats = std::vector<std::pair<QString, QByteArray>>;

    explicit X11ClipboardOwner(Formats formats, Behaviour behaviour = Behaviour::answers);
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    bool isValid() const { return connection_ != nullptr; }
    void vanish();
    // How often another client has asked for the list of formats, and for any format's contents.
    int formatListRequests() const { return formatListRequests_; }
    int contentRequests() const { return contentRequests_; }

private:
    void serve();

    Formats formats_;
    Behaviour behaviour_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<XcbAtoms> atoms_;
    uint32_t window_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> formatListRequests_{0};
    std::atomic<int> contentRequests_{0};
    std::thread thread_;
};
