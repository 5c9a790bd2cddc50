#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class WaylandConnection;

// The top-level windows the compositor lists to its clients (zwlr_foreign_toplevel_manager_v1, wlroots
// compositors): each one's application id, title and whether it is the active one, Wayland-native and
// XWayland windows alike. Kept up to date on the connection's thread; read from any thread. Ids are
// Tavrix's own, never reused. The process's list follows its connection: made again on each new one.
class WaylandToplevels {
public:
    struct Toplevel {
        std::uint32_t id = 0;
        QString appId; // an X11 window's is its WM_CLASS, as the compositor gives it
        QString title;
        bool activated = false;
    };

    // The list on one connection; none when the compositor lists no top-level windows to its clients.
    static std::shared_ptr<WaylandToplevels> create(std::shared_ptr<WaylandConnection> connection);
    // The process's list, made on first use over the shared connection and again on each connection the
    // keeper makes after a loss or a failed try; none outside a Wayland session, or where the first
    // connection came up and its compositor offers no list. Not on the connection's thread.
    static std::shared_ptr<WaylandToplevels> shared();
    // Makes the list again on `connection` (none: the connection is down, and the list is empty); false
    // when that compositor offers no list. Not on the connection's thread.
    bool remake(std::shared_ptr<WaylandConnection> connection);
    ~WaylandToplevels();
    WaylandToplevels(const WaylandToplevels&) = delete;
    WaylandToplevels& operator=(const WaylandToplevels&) = delete;

    // The active window, when one is (none once the connection is gone).
    std::optional<Toplevel> activated() const;
    std::optional<Toplevel> find(std::uint32_t id) const;
    // Asks the compositor to activate the window (it gets the keyboard focus). Returns at once.
    void activate(std::uint32_t id);
    // `changed` runs on the connection's thread whenever another window becomes the active one, or the
    // active one closes, and on the keeper's when the list is made again or emptied, until it is removed
    // with the number answered.
    int addActivationHandler(std::function<void()> changed);
    void removeActivationHandler(int handler);

    // Whether an application id is one this process's own windows carry: the desktop-file id, or the
    // window class and instance Qt gives its X11 windows (the application's name and program's name).
    static bool isOwnApplication(const QString& appId);
    // The program's name as it was started (the file name of the launch's first argument), which Qt
    // names its X11 windows' instance by; set once at start.
    static void setProgramName(const QString& name);

    struct State;
    struct Handlers;

private:
    WaylandToplevels();
    // The list as it stands: its connection and state, both none while down.
    std::pair<std::shared_ptr<WaylandConnection>, std::shared_ptr<State>> current() const;
    static void release(std::shared_ptr<WaylandConnection> connection, std::shared_ptr<State> state);

    mutable std::mutex mutex_;
    std::shared_ptr<WaylandConnection> connection_;
    std::shared_ptr<State> state_;
    std::shared_ptr<Handlers> handlers_;
};
