#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;

// Tavrix's own connection to the Wayland compositor, beside the one Qt may have. One thread of its own
// reads and dispatches every event; protocol objects are made, used and destroyed only there (`post`,
// `run`), so their listeners run there too and need no locks against each other. The globals offered are
// listed at opening and kept up to date.
class WaylandConnection {
public:
    struct Global {
        uint32_t name = 0;
        std::string interface;
        uint32_t version = 0;
    };

    // How long opening waits for the compositor's first answers. KWin takes seconds to answer a client its
    // desktop entry grants privileged interfaces, the more so while the desktop starts everything at once.
    static constexpr int answerTimeoutMs = 30000;

    // Connects to the compositor that `displayName` (else WAYLAND_DISPLAY) names and lists its globals;
    // none, and why in `failure`, when none can be reached or it does not answer in `timeoutMs`. With
    // `stillWaiting`, a connection the compositor has not answered in `timeoutMs` is not given up: that
    // runs once, and the wait goes on for as long as the connection lives.
    static std::shared_ptr<WaylandConnection> open(const char* displayName = nullptr, QString* failure = nullptr,
        int timeoutMs = answerTimeoutMs, const std::function<void()>& stillWaiting = {});
    // The process's connection while it is up (see WaylandConnectionKeeper); none outside a Wayland
    // session, and while the compositor has not answered yet or the connection is being made again. The
    // first call waits for the first try.
    static std::shared_ptr<WaylandConnection> shared();

    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // What the compositor offers now (safe on any thread).
    std::vector<Global> globals() const;
    std::optional<Global> global(const std::string& interface) const;
    bool offers(const std::string& interface, uint32_t minimumVersion = 1) const;
    // The compositor's program name ("sway", "kwin_wayland"), from the process at the socket's far end;
    // empty when it cannot be told.
    QString compositorName() const { return compositorName_; }
    // False once the compositor has gone or ended the connection for a protocol error.
    bool isAlive() const;
    // `lost` runs once, on the connection's thread, when the connection is lost.
    void onLost(std::function<void()> lost);

    // Runs `work` on the connection's thread, after what was posted before.
    void post(std::function<void()> work);
    // Runs `work` there and waits for it (at once when called there); false when the connection is gone.
    bool run(const std::function<void()>& work);
    // Waits until the compositor has handled every request sent so far and the events it sent back have
    // been dispatched; false when it does not answer within `timeoutSeconds` or the connection is gone.
    // Not on the connection's thread.
    bool roundtrip(double timeoutSeconds = 1.0);
    bool isConnectionThread() const;

    // The following only on the connection's thread.
    wl_display* display() const;
    wl_registry* registry() const;
    // Binds the global named `interface` at the lower of its version and `wantedVersion`; none when not
    // offered (or offered below `minimumVersion`). The caller owns the proxy.
    void* bind(const wl_interface* interface, uint32_t wantedVersion, uint32_t minimumVersion = 1);
    // The first seat, bound at opening; none when the compositor offers no seat.
    wl_seat* seat() const;

    struct State;

private:
    explicit WaylandConnection(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
    QString compositorName_;
};
