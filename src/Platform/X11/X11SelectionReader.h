#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/X11/XcbAtoms.h"

struct xcb_connection_t;

// Reads the CLIPBOARD selection of another X client over a connection of its own, so a slow, silent or
// vanishing owner costs at most the given time and a huge one at most the given byte count.
class X11SelectionReader {
public:
    enum class Status { ok, absent, refused, tooLarge, timedOut, failed };
    struct Result {
        Status status = Status::failed;
        QByteArray bytes;
        QByteArray type; // the name of the type the owner gave its reply, when ok
    };
    struct Targets {
        Status status = Status::failed;
        QStringList names; // when ok
    };
    struct Limits {
        int64_t maximumBytes;
        double idleSeconds;  // longest wait for the owner's next step
        double totalSeconds; // longest whole transfer
    };

    // None when no X server can be reached.
    static std::unique_ptr<X11SelectionReader> connect();
    ~X11SelectionReader();

    // True when the server tells its clients of each new owner of a selection (XFixes).
    bool serverAnnouncesOwners() const { return announcesOwners_; }

    // The target names the owner offers, when the status is ok.
    Targets targets(const Limits& limits);
    Result read(const QString& target, const Limits& limits);

private:
    explicit X11SelectionReader(xcb_connection_t* connection, uint32_t root);
    Result convert(uint32_t target, const Limits& limits);

    xcb_connection_t* connection_;
    XcbAtoms atoms_;
    uint32_t root_;
    uint32_t clipboard_;
    uint32_t property_;
    uint32_t incr_;
    bool announcesOwners_ = false;
    std::mutex mutex_;
};
