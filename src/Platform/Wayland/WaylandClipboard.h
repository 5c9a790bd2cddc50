#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class WaylandConnection;

// The seat's clipboard (its selection; the primary selection is left alone) through the compositor's
// data-control protocol: `ext_data_control_manager_v1` where offered, else `zwlr_data_control_manager_v1`
// version 2 or later. Data control sees every selection whichever window has the focus, and sets one
// without a window of its own. The protocol objects live on the connection's thread; this object may be
// used from any thread.
class WaylandClipboard {
public:
    using Formats = std::vector<std::pair<QString, QByteArray>>;
    // A format whose bytes are still being made: asked for, it is handed the pipe to write them to, which
    // it closes when done, from a thread of its own (it is called on the connection's thread).
    using LaterFormats = std::vector<std::pair<QString, std::function<void(int fd)>>>;

    // Offered, empty, with every selection Tavrix makes, which it knows its own by when announced.
    static constexpr const char* ownType = "application/x-tavrix-source";
    // How long a reader may stop reading what Tavrix serves before the write gives up.
    static constexpr double serveSilence = 5.0;

    // One selection: the types it offers, complete when it is announced, and its data on request.
    class Offer {
    public:
        ~Offer();
        Offer(const Offer&) = delete;
        Offer& operator=(const Offer&) = delete;

        const QStringList& types() const;
        // True when Tavrix made the selection: it offers `ownType`.
        bool isOwn() const { return own_; }
        // The read end of a pipe the owner writes the data in `type` to, then closes; -1 when none
        // could be made. The caller closes it.
        int receive(const QString& type) const;

        struct State;

    private:
        friend class WaylandClipboard;
        Offer(std::shared_ptr<WaylandConnection> connection, State* state, bool own);
        std::shared_ptr<WaylandConnection> connection_;
        State* state_; // destroyed on the connection's thread
        bool own_;
    };

    // Called on the connection's thread for every change of the selection, in order; the offer is none
    // when the selection was cleared.
    using SelectionChanged = std::function<void(std::shared_ptr<const Offer>)>;

    // Called on the connection's thread each time a client is handed data of the selection Tavrix set
    // last (its `send` event), in a format it holds: that format's MIME type. What it answers runs, on
    // another thread, once that client has taken the data (it let go of the pipe), or at the latest
    // `serveSilence` after the write.
    // It is told the process that read (0 when none could be seen) and whether that is a clipboard watcher.
    using ReadNotice = std::function<std::function<void(pid_t reader, bool watcher)>(const QString& type)>;

    // None when the compositor offers no data-control protocol (or no seat).
    static std::shared_ptr<WaylandClipboard> create(std::shared_ptr<WaylandConnection> connection, SelectionChanged changed,
        ReadNotice read = {});
    ~WaylandClipboard();
    WaylandClipboard(const WaylandClipboard&) = delete;
    WaylandClipboard& operator=(const WaylandClipboard&) = delete;

    // The global bound: "ext_data_control_manager_v1" or "zwlr_data_control_manager_v1".
    QString protocolName() const;
    // True when the device was made on `connection`.
    bool isOn(const std::shared_ptr<WaylandConnection>& connection) const;
    // `ended` runs once, on the connection's thread, when the compositor ends the device (its
    // `finished`: the seat went, or the compositor let the device go); nothing more is seen after.
    void onEnded(std::function<void()> ended);
    // True from Tavrix's setting a selection until the compositor hands the selection to another client.
    bool ownsSelection() const;
    // Makes `formats` and `later` the selection (clears it when both are empty) and serves their data to
    // whoever asks. Returns at once, without waiting for the compositor, which announces the change as it
    // does every other; false when there is no clipboard device any more.
    bool setSelection(std::shared_ptr<const Formats> formats, LaterFormats later = {});

    struct Impl;

private:
    explicit WaylandClipboard(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};
