/*
 * Runs one Wayland client connection on a thread of its own and lets other threads hand it work.
 * Opening happens on the caller's thread: two round trips fill the globals and bind the seat, and
 * only then does the connection's thread start and take over reading and dispatching. Callers
 * queue functions under the mutex and write to an eventfd, which wakes the loop from its poll on
 * the socket and that eventfd together. When the connection fails, the loop marks it dead, calls
 * the lost handler and goes on running queued work until the destructor stops and joins it.
 */
#include "Platform/Wayland/WaylandConnection.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>

#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Util/Log.h"

struct WaylandConnection::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    int wake = -1; // an eventfd: posted work is waiting

    mutable std::mutex mutex; // guards globals and work
    std::vector<Global> globals;
    std::deque<std::function<void()>> work;
    bool stopping = false;

    // Goes from true to false once and never back; a new connection needs a new object.
    std::atomic<bool> alive{true};
    std::function<void()> lostHandler; // under the mutex
    std::thread thread;
    // Filled in right after the thread starts but before open() hands out the connection, so
    // posted work finds it set.
    std::thread::id threadId;

    void runWork();
    void loop();
    // Reads and dispatches events on the calling thread until `done` holds or `timeoutMs` passed; only
    // before the connection's thread starts.
    bool dispatchUntil(const bool& done, int timeoutMs);
    void lost(const char* what);
};

namespace {

// Runs on the opening thread during open() and on the connection's thread afterwards. The lock is
// there for other threads that read the globals; the seat is set without it. Further seats are
// listed but not bound.
void globalAdded(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* state = static_cast<WaylandConnection::State*>(data);
    {
        std::lock_guard lock(state->mutex);
        state->globals.push_back({name, interface, version});
    }
    // Version 1 is all that is needed of the seat: it is only named in other requests.
    if (!state->seat && std::string_view(interface) == wl_seat_interface.name)
        state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

// Matches by the registry's number, as several globals may share an interface. A seat already
// bound stays bound until the connection closes.
void globalRemoved(void* data, wl_registry*, uint32_t name)
{
    auto* state = static_cast<WaylandConnection::State*>(data);
    std::lock_guard lock(state->mutex);
    std::erase_if(state->globals, [name](const WaylandConnection::Global& g) { return g.name == name; });
}

const wl_registry_listener registryListener = {globalAdded, globalRemoved};

// The flag lives on the stack of open(), which leaves a round only after this has run or after it
// has disconnected the display.
void syncDone(void* data, wl_callback* callback, uint32_t)
{
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener syncListener = {syncDone};

// The program at the far end of the socket: the compositor itself.
QString peerProgram(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // Without a usable pid there is no /proc entry to read, and the name stays empty.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(credentials.pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends comm with a newline, trimmed here, and keeps at most 15 characters of a
    // name; "kwin_wayland" with its 12 fits.
    return QString::fromUtf8(comm.readAll()).trimmed();
}

} // namespace

void WaylandConnection::State::lost(const char* what)
{
    // The exchange lets just the first call through, so a failure noticed in several places is
    // logged and reported once.
    if (!alive.exchange(false))
        return;
    Log::warning(Log::capture(), "the Wayland connection is lost (%s: %d)", what, wl_display_get_error(display));
    std::function<void()> handler;
    {
        // The handler is moved out under the lock and called outside it, so that it may call
        // post() or globals() without locking the mutex twice. Since `alive` turned false before
        // this lock, a concurrent onLost() has either stored its handler in time for this move or
        // sees the loss and calls it itself.
        std::lock_guard lock(mutex);
        handler = std::move(lostHandler);
    }
    if (handler)
        handler();
}

bool WaylandConnection::State::dispatchUntil(const bool& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    while (!done) {
        // libwayland lets a thread prepare a read only while the event queue is empty, so events
        // read earlier are dispatched first.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        wl_display_flush(display);
        // Worked out anew on each pass, so unrelated events do not stretch the wait: with 30000 ms
        // allowed and an event after 10000, the next poll gets 20000.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0) {
            // A prepared read has to end in a read or a cancel, or another reader of this display
            // would wait for it.
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

// Takes one function at a time and runs it without the lock, so that work may post more work. What
// it posts runs in the same call, after everything queued before it.
void WaylandConnection::State::runWork()
{
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex);
            if (work.empty())
                return;
            next = std::move(work.front());
            work.pop_front();
        }
        next();
    }
}

void WaylandConnection::State::loop()
{
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        // Comes before the flush below, so that requests made by the work are sent before the
        // thread sleeps.
        runWork();
        {
            std::lock_guard lock(mutex);
            // Leaving only with an empty queue means that work posted before the destructor still
            // runs.
            if (stopping && work.empty())
                return;
        }
        if (!alive) {
            // Nothing more comes from the compositor; posted work still runs, so no caller waits for ever.
            pollfd wakeOnly{wake, POLLIN, 0};
            // The socket is left out of this poll: once closed it would stay readable and keep the
            // loop spinning.
            poll(&wakeOnly, 1, -1);
            eventfd_t count;
            eventfd_read(wake, &count);
            continue;
        }
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                break;
        }
        if (wl_display_get_error(display) != 0) {
            lost("dispatch");
            continue;
        }
        // A full socket is flushed on the next round; the compositor reading it wakes this one anyway.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            lost("flush");
            continue;
        }
        fds[0].revents = fds[1].revents = 0;
        // A poll cut short by a signal gives its prepared read back and starts the turn over.
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            continue;
        }
        // Errors and hang-ups count as readable, so that a closed socket reaches the read, whose
        // failure reports the loss.
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(display) < 0) {
                lost("read");
                continue;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            lost("dispatch");
        // One read sets the counter to zero however many posts raised it; the queue itself says
        // what is left to do. It is drained before the next turn's runWork(), so a later post
        // raises it again and no work is slept through.
        if (fds[1].revents & POLLIN) {
            eventfd_t count;
            eventfd_read(wake, &count);
        }
    }
}

std::shared_ptr<WaylandConnection> WaylandConnection::open(const char* displayName, QString* failure, int timeoutMs,
    const std::function<void()>& stillWaiting)
{
    wl_display* display = wl_display_connect(displayName);
    if (!display) {
        if (failure)
            *failure = QStringLiteral("no compositor at the socket WAYLAND_DISPLAY names");
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->display = display;
    state->registry = wl_display_get_registry(display);
    wl_registry_add_listener(state->registry, &registryListener, state.get());
    // Two round trips: the globals, then the seat bound among them.
    bool toldWaiting = false;
    // Both rounds share this deadline: if the first takes 20 s of 30, the second has 10 left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int round = 0; round < 2; ++round) {
        bool done = false;
        wl_callback_add_listener(wl_display_sync(display), &syncListener, &done);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // After a first round that outlasted the deadline this is 0, so the second goes straight
        // to the longer wait below, if the caller asked for one.
        bool answered = state->dispatchUntil(done, int(std::max<long>(0, left.count())));
        // A busy compositor (KWin at login) answers a live connection later; a new one would only start
        // its slow first answer again.
        if (!answered && stillWaiting && wl_display_get_error(display) == 0) {
            if (!toldWaiting) {
                toldWaiting = true;
                stillWaiting();
            }
            // Waits on the same sync request again, a further timeoutMs each time; only its answer
            // or a connection error ends this.
            while (!answered && wl_display_get_error(display) == 0)
                answered = state->dispatchUntil(done, timeoutMs);
        }
        if (!answered) {
            const bool gone = wl_display_get_error(display) != 0;
            Log::warning(Log::capture(), gone ? "the Wayland compositor ended the connection while it opened"
                                              : "the Wayland compositor did not answer within %d s", timeoutMs / 1000);
            if (failure)
                *failure = gone ? QStringLiteral("the compositor ended the connection while it opened")
                                : QStringLiteral("the compositor did not answer within %1 s").arg(timeoutMs / 1000);
            // No thread has started yet, so the proxies can be destroyed here, before the display
            // they belong to.
            if (state->seat)
                wl_seat_destroy(state->seat);
            wl_registry_destroy(state->registry);
            wl_display_disconnect(display);
            return nullptr;
        }
    }
    // Adding the timeout back to "now minus deadline" gives the time since the start: after 2000
    // ms of 30000 that is -28000 + 30000 = 2000.
    Log::info(Log::capture(), "the Wayland compositor answered in %lld ms",
        (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - deadline
            + std::chrono::milliseconds(timeoutMs)).count());
    // Has to exist before the constructor below, which starts the thread that polls it.
    state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::shared_ptr<WaylandConnection> connection(new WaylandConnection(std::move(state)));
    return connection;
}

std::shared_ptr<WaylandConnection> WaylandConnection::shared()
{
    // The keeper holds it while it is up, for as long as the process runs: protocol objects of services
    // that live as long as the process stay valid at exit.
    if (!WaylandSession::isSession())
        return nullptr;
    return WaylandConnectionKeeper::shared().connection();
}

WaylandConnection::WaylandConnection(std::unique_ptr<State> state) : state_(std::move(state))
{
    // Read before the thread starts and not changed later, so compositorName() needs no lock.
    compositorName_ = peerProgram(wl_display_get_fd(state_->display));
    State* s = state_.get();
    // The thread uses the state through a plain pointer, which holds because the destructor joins
    // it before state_ is freed.
    s->thread = std::thread([s] { s->loop(); });
    s->threadId = s->thread.get_id();
}

// Joins the thread before touching the proxies, as it may be dispatching for them until then. The
// last holder must not let go on the connection's own thread, which cannot join itself, and
// proxies made with bind() have to be destroyed earlier.
WaylandConnection::~WaylandConnection()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    eventfd_write(state_->wake, 1);
    if (state_->thread.joinable())
        state_->thread.join();
    if (state_->seat)
        wl_seat_destroy(state_->seat);
    wl_registry_destroy(state_->registry);
    wl_display_disconnect(state_->display);
    close(state_->wake);
}

std::vector<WaylandConnection::Global> WaylandConnection::globals() const
{
    std::lock_guard lock(state_->mutex);
    return state_->globals;
}

std::optional<WaylandConnection::Global> WaylandConnection::global(const std::string& interface) const
{
    std::lock_guard lock(state_->mutex);
    // Of several globals with one interface the first announced is taken; offers() and bind() go
    // by it too.
    for (const Global& g : state_->globals) {
        if (g.interface == interface)
            return g;
    }
    return std::nullopt;
}

bool WaylandConnection::offers(const std::string& interface, uint32_t minimumVersion) const
{
    const std::optional<Global> g = global(interface);
    return g && g->version >= minimumVersion;
}

bool WaylandConnection::isAlive() const
{
    return state_->alive;
}

// Holds one handler: a second call before the loss replaces the first. On a connection already
// lost it runs on the calling thread before this returns, so the caller must not hold a lock the
// handler takes.
void WaylandConnection::onLost(std::function<void()> lost)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->alive) {
            state_->lostHandler = std::move(lost);
            return;
        }
    }
    lost(); // lost already
}

bool WaylandConnection::isConnectionThread() const
{
    return std::this_thread::get_id() == state_->threadId;
}

void WaylandConnection::post(std::function<void()> work)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->work.push_back(std::move(work));
    }
    // Written after the push, so that the loop finds the work once it wakes.
    eventfd_write(state_->wake, 1);
}

bool WaylandConnection::run(const std::function<void()>& work)
{
    // Posting and waiting here would block for ever, on work that only this thread can run.
    if (isConnectionThread()) {
        work();
        return isAlive();
    }
    std::promise<void> finished;
    // The captures by reference rely on the wait below, which ends because the loop runs queued
    // work even after a loss.
    post([&] {
        work();
        finished.set_value();
    });
    finished.get_future().wait();
    return isAlive();
}

// Called on the connection's thread, this would block the very dispatch it waits for. After a loss
// no event is dispatched any more, so it waits its full time, 1 s by default, before answering
// false.
bool WaylandConnection::roundtrip(double timeoutSeconds)
{
    // Shared with the callback, which may come after this call gave up waiting.
    auto answered = std::make_shared<std::promise<void>>();
    std::future<void> done = answered->get_future();
    post([this, answered] {
        // Static because libwayland keeps the pointer to the listener, which is used long after
        // this work has returned.
        static const wl_callback_listener listener = {[](void* data, wl_callback* callback, uint32_t) {
            auto* promise = static_cast<std::shared_ptr<std::promise<void>>*>(data);
            (*promise)->set_value();
            delete promise;
            wl_callback_destroy(callback);
        }};
        wl_callback_add_listener(wl_display_sync(state_->display), &listener, new std::shared_ptr<std::promise<void>>(answered));
    });
    return done.wait_for(std::chrono::duration<double>(timeoutSeconds)) == std::future_status::ready && isAlive();
}

wl_display* WaylandConnection::display() const
{
    return state_->display;
}

wl_registry* WaylandConnection::registry() const
{
    return state_->registry;
}

wl_seat* WaylandConnection::seat() const
{
    return state_->seat;
}

void* WaylandConnection::bind(const wl_interface* interface, uint32_t wantedVersion, uint32_t minimumVersion)
{
    const std::optional<Global> g = global(interface->name);
    if (!g || g->version < minimumVersion)
        return nullptr;
    // Asking for more than is offered would be a protocol error and end the connection. Offered 6
    // and wanted 4 binds 4; offered 3 and wanted 4 binds 3, if the minimum allows it.
    return wl_registry_bind(state_->registry, g->name, interface, std::min(g->version, wantedVersion));
}
