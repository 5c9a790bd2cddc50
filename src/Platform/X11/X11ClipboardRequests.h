#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <cstdint>
#include <functional>

struct xcb_connection_t;

// The requests other X clients send Qt's connection for the CLIPBOARD selection while Tavrix owns it,
// seen as they arrive, before Qt answers them on the same turn of the event loop. Each comes with the
// requestor's window and the name of the target it asked for.
class X11ClipboardRequests final : public QAbstractNativeEventFilter {
public:
    using Request = std::function<void(uint32_t requestor, const QByteArray& target)>;

    // Installed on the application while it lives; `connection` is Qt's.
    X11ClipboardRequests(xcb_connection_t* connection, Request request);
    ~X11ClipboardRequests() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QByteArray atomName(uint32_t atom);

    xcb_connection_t* connection_;
    Request request_;
    uint32_t clipboard_ = 0;
    QHash<uint32_t, QByteArray> names_;
};
