#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class WaylandConnection;

// The process's own connection to the compositor of a Wayland session, kept up on a thread of its own:
// opened once at start, opened again with a growing pause between tries while it cannot be had, and again
// whenever it is lost. A connection the compositor has not answered yet is waited on as long as it lives
// (a compositor busy at login may take a minute), never dropped for a new one; the first try counts as
// ended once the usual wait has passed, so that nobody waits on it longer. Whoever holds
// protocol objects on it learns of each change through a handler and makes them again.
class WaylandConnectionKeeper {
public:
    // How it stands, for the texts that say what works.
    struct Status {
        bool up = false;
        bool tried = false;  // the first try has ended, or nobody waits for it
        bool connecting = false; // a connection is open and the compositor has not answered it yet
        QString problem;     // why it is down: the last try's failure, or how it was lost
        int losses = 0;      // how often an open connection was lost since start
    };

    // The pauses between tries, in seconds: doubling from the first to the last, which then repeats.
    static constexpr double firstRetryDelay = 1.0;
    static constexpr double longestRetryDelay = 30.0;

    // The process's keeper, for the compositor WAYLAND_DISPLAY names. Never destroyed: its thread may
    // still wait on the compositor at exit.
    static WaylandConnectionKeeper& shared();

    // `open` makes one try, answering none and why on failure; it runs `stillWaiting` once when the
    // compositor has not answered in the usual time and it waits on.
    using Opener = std::function<std::shared_ptr<WaylandConnection>(QString* failure, const std::function<void()>& stillWaiting)>;
    explicit WaylandConnectionKeeper(Opener open, std::function<void(double seconds)> pause = {});

    // Starts the first try in the background; later calls do nothing.
    void start();
    // The same, for a process that must not wait for the compositor (the application, whose launch
    // goes on while a busy compositor takes tens of seconds to answer): `connection` answers at once
    // from now on, and the handlers are told when the connection comes up.
    void startWithoutWaiting();
    // The connection while it is up; none while down. Waits for the first try to end, unless started
    // without waiting.
    std::shared_ptr<WaylandConnection> connection();
    Status status() const;
    // `changed` runs on the keeper's thread after each new connection came up and after each loss,
    // until removed with the number answered.
    int addHandler(std::function<void()> changed);
    void removeHandler(int handler);

private:
    void run(bool waitedFor);
    void announce();

    Opener open_;
    std::function<void(double)> pause_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<WaylandConnection> connection_;
    Status status_;
    bool started_ = false;
    bool lost_ = false;
    std::vector<std::pair<int, std::function<void()>>> handlers_;
    int nextHandler_ = 1;
    std::thread thread_;
};
