#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class XcbAtoms;
struct xcb_connection_t;

// Another X client that owns the CLIPBOARD selection with the given targets, served from a thread of
// its own. Contents above 256 KiB go in pieces (INCR), announcing their size. The behaviours play owners
// that misbehave: one that never answers, one that lists its formats but never sends one, one that
// answers text with numbers, one that starts sending in pieces and stops, one that sends a byte a second,
// one that pauses half a second before its first answer of contents (as wl-copy did on a loaded machine).
// `refused` formats are listed but refused when asked, as a browser does with image/tiff.
// `vanish` drops the connection at once. Its owner window names no application unless `Window` gives it
// identity properties; a `shown` one is a top-level window that is made active before it takes the clipboard,
// as an application's copy from its own window.
class X11ClipboardOwner {
public:
    enum class Behaviour { answers, silent, answersOnlyFormatList, answersAsNumbers, stallsInPieces, trickles, pausesOnce };
    using Formats = std::vector<std::pair<QString, QByteArray>>;
    struct Window {
        QByteArray wmInstance;
        QByteArray wmClass;
        std::optional<uint32_t> pid; // its _NET_WM_PID
        bool shown; // false unless given
    };

    explicit X11ClipboardOwner(Formats formats, Behaviour behaviour = Behaviour::answers, QStringList refused = {},
        const Window& window = {});
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    bool isValid() const { return connection_ != nullptr; }
    void vanish();
    // How often another client has asked for the list of formats, and for any format's contents.
    int formatListRequests() const { return formatListRequests_; }
    int contentRequests() const { return contentRequests_; }
    // How many bytes of contents it has sent in all.
    qint64 bytesSent() const { return bytesSent_; }

private:
    struct Transfer;
    bool showAndActivate(uint32_t root);
    void serve();
    void answer(const void* requestEvent, Transfer& transfer);
    void sendPiece(Transfer& transfer);

    Formats formats_;
    Behaviour behaviour_;
    QStringList refused_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<XcbAtoms> atoms_;
    uint32_t window_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> formatListRequests_{0};
    std::atomic<int> contentRequests_{0};
    std::atomic<qint64> bytesSent_{0};
    std::thread thread_;
};
