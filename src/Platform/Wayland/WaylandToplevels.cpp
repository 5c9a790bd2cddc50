#include "Platform/Wayland/WaylandToplevels.h"

#include <wayland-client.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/Wayland/WaylandConnection.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

// Who is told of a change of the active window; they outlast each connection's list.
struct WaylandToplevels::Handlers {
    std::mutex mutex;
    std::vector<std::pair<int, std::function<void()>>> handlers;
    int next = 1;

    void announce()
    {
        // A handler may remove itself: run a copy.
        std::vector<std::pair<int, std::function<void()>>> current;
        {
            std::lock_guard lock(mutex);
            current = handlers;
        }
        for (const auto& handler : current)
            handler.second();
    }
};

namespace {

// Ids are never reused, whichever connection's list gives them.
std::atomic<std::uint32_t> nextToplevelID{1};

} // namespace

// The protocol objects and the pending changes live on the connection's thread; what was last made
// whole by a "done" is kept under the mutex for readers on other threads.
struct WaylandToplevels::State {
    struct Handle {
        zwlr_foreign_toplevel_handle_v1* proxy = nullptr;
        Toplevel shown;   // as of the last "done"
        Toplevel pending; // with the changes since
        State* state = nullptr;
    };

    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
    std::vector<std::unique_ptr<Handle>> handles; // changed on the connection's thread, under the mutex
    std::shared_ptr<Handlers> handlers; // none once let go
    // Set once the list is let go: keeps this alive until the compositor's "finished", since events
    // for the manager and its windows may still come until then.
    std::shared_ptr<State> stopping;
    mutable std::mutex mutex;

    void announce()
    {
        if (handlers)
            handlers->announce();
    }

    void done(Handle& handle)
    {
        bool changed = false;
        {
            std::lock_guard lock(mutex);
            changed = handle.shown.activated != handle.pending.activated;
            handle.shown = handle.pending;
        }
        if (changed)
            announce();
    }

    void destroy(Handle& handle)
    {
        zwlr_foreign_toplevel_handle_v1_destroy(handle.proxy);
        std::lock_guard lock(mutex);
        std::erase_if(handles, [&](const std::unique_ptr<Handle>& h) { return h.get() == &handle; });
    }

    void destroyAll()
    {
        for (auto& handle : handles)
            zwlr_foreign_toplevel_handle_v1_destroy(handle->proxy);
        std::lock_guard lock(mutex);
        handles.clear();
    }
};

namespace {

using Handle = WaylandToplevels::State::Handle;

void title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text)
{
    static_cast<Handle*>(data)->pending.title = QString::fromUtf8(text);
}

void appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text)
{
    static_cast<Handle*>(data)->pending.appId = QString::fromUtf8(text);
}

void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
{
    bool activated = false;
    const auto* values = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        activated = activated || values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    static_cast<Handle*>(data)->pending.activated = activated;
}

void done(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    auto* handle = static_cast<Handle*>(data);
    handle->state->done(*handle);
}

void closed(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    auto* handle = static_cast<Handle*>(data);
    WaylandToplevels::State* state = handle->state;
    const bool wasActive = handle->shown.activated;
    state->destroy(*handle); // `handle` is gone from here on
    if (wasActive)
        state->announce();
}

void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    title, appId, outputEnter, outputLeave, state, done, closed, parent};

void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* proxy)
{
    auto* state = static_cast<WaylandToplevels::State*>(data);
    auto handle = std::make_unique<Handle>();
    handle->proxy = proxy;
    handle->state = state;
    handle->pending.id = handle->shown.id = nextToplevelID++;
    zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &handleListener, handle.get());
    std::lock_guard lock(state->mutex);
    state->handles.push_back(std::move(handle));
}

void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
{
    auto* state = static_cast<WaylandToplevels::State*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    state->manager = nullptr;
    if (!state->stopping)
        return; // the compositor ended the list; the windows it named still close one by one
    state->destroyAll();
    const std::shared_ptr<WaylandToplevels::State> last = std::move(state->stopping); // may free `state` on return
}

const zwlr_foreign_toplevel_manager_v1_listener managerListener = {toplevel, finished};

} // namespace

WaylandToplevels::WaylandToplevels() : handlers_(std::make_shared<Handlers>()) {}

std::shared_ptr<WaylandToplevels> WaylandToplevels::create(std::shared_ptr<WaylandConnection> connection)
{
    std::shared_ptr<WaylandToplevels> toplevels(new WaylandToplevels());
    if (!toplevels->remake(std::move(connection)))
        return nullptr;
    return toplevels;
}

bool WaylandToplevels::remake(std::shared_ptr<WaylandConnection> connection)
{
    std::shared_ptr<State> made;
    if (connection && connection->offers("zwlr_foreign_toplevel_manager_v1")) {
        made = std::make_shared<State>();
        made->handlers = handlers_;
        State* state = made.get();
        connection->run([&] {
            state->seat = connection->seat();
            state->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
                connection->bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
            if (state->manager)
                zwlr_foreign_toplevel_manager_v1_add_listener(state->manager, &managerListener, state);
        });
        if (!state->manager)
            made.reset();
    }
    std::shared_ptr<WaylandConnection> oldConnection;
    std::shared_ptr<State> oldState;
    {
        std::lock_guard lock(mutex_);
        oldConnection = std::exchange(connection_, made ? connection : nullptr);
        oldState = std::exchange(state_, made);
    }
    const bool hadList = oldState != nullptr;
    release(std::move(oldConnection), std::move(oldState));
    if (!made) {
        if (hadList)
            handlers_->announce(); // no window is the active one now
        return false;
    }
    // The windows there now: each arrives in one round trip, its title, id and state in the next.
    connection->roundtrip(2.0);
    connection->roundtrip(2.0);
    handlers_->announce();
    return true;
}

void WaylandToplevels::release(std::shared_ptr<WaylandConnection> connection, std::shared_ptr<State> state)
{
    if (!connection || !state)
        return;
    connection->run([state] {
        state->handlers.reset();
        state->destroyAll();
        if (state->manager) {
            state->stopping = state;
            zwlr_foreign_toplevel_manager_v1_stop(state->manager);
        }
    });
}

std::shared_ptr<WaylandToplevels> WaylandToplevels::shared()
{
    // Never destroyed: it outlasts whatever asks at exit.
    static const auto* toplevels = new std::shared_ptr<WaylandToplevels>([]() -> std::shared_ptr<WaylandToplevels> {
        std::shared_ptr<WaylandConnection> connection = WaylandConnection::shared();
        if (!connection && !WaylandConnectionKeeper::shared().status().tried)
            return nullptr; // no Wayland session
        std::shared_ptr<WaylandToplevels> made(new WaylandToplevels());
        // A compositor that answered and lists no windows will not list them later.
        if (!made->remake(connection) && connection)
            return nullptr;
        // Made again on each new connection, and emptied at each loss; told on the keeper's thread.
        WaylandConnectionKeeper::shared().addHandler([list = std::weak_ptr<WaylandToplevels>(made)] {
            if (const auto toplevels = list.lock())
                toplevels->remake(WaylandConnectionKeeper::shared().status().up ? WaylandConnection::shared() : nullptr);
        });
        return made;
    }());
    return *toplevels;
}

WaylandToplevels::~WaylandToplevels()
{
    release(std::move(connection_), std::move(state_));
}

std::pair<std::shared_ptr<WaylandConnection>, std::shared_ptr<WaylandToplevels::State>> WaylandToplevels::current() const
{
    std::lock_guard lock(mutex_);
    return {connection_, state_};
}

std::optional<WaylandToplevels::Toplevel> WaylandToplevels::activated() const
{
    const auto [connection, state] = current();
    if (!connection || !connection->isAlive())
        return std::nullopt;
    std::lock_guard lock(state->mutex);
    for (const auto& handle : state->handles)
        if (handle->shown.activated)
            return handle->shown;
    return std::nullopt;
}

std::optional<WaylandToplevels::Toplevel> WaylandToplevels::find(std::uint32_t id) const
{
    const auto [connection, state] = current();
    if (!state)
        return std::nullopt;
    std::lock_guard lock(state->mutex);
    for (const auto& handle : state->handles)
        if (handle->shown.id == id)
            return handle->shown;
    return std::nullopt;
}

void WaylandToplevels::activate(std::uint32_t id)
{
    const auto [connection, state] = current();
    if (!connection)
        return;
    connection->post([state, id] {
        if (!state->seat)
            return;
        for (const auto& handle : state->handles)
            if (handle->shown.id == id)
                zwlr_foreign_toplevel_handle_v1_activate(handle->proxy, state->seat);
    });
}

int WaylandToplevels::addActivationHandler(std::function<void()> changed)
{
    std::lock_guard lock(handlers_->mutex);
    const int number = handlers_->next++;
    handlers_->handlers.emplace_back(number, std::move(changed));
    return number;
}

void WaylandToplevels::removeActivationHandler(int handler)
{
    std::lock_guard lock(handlers_->mutex);
    std::erase_if(handlers_->handlers, [&](const auto& entry) { return entry.first == handler; });
}

namespace {

QString& programName()
{
    static QString name;
    return name;
}

} // namespace

void WaylandToplevels::setProgramName(const QString& name)
{
    programName() = name;
}

bool WaylandToplevels::isOwnApplication(const QString& appId)
{
    if (appId.isEmpty())
        return false;
    // What Qt names its X11 windows by: the program's name (or RESOURCE_NAME) and the application's.
    QString instance = qEnvironmentVariable("RESOURCE_NAME");
    if (instance.isEmpty())
        instance = programName();
    const QStringList own = {QGuiApplication::desktopFileName(), QCoreApplication::applicationName(), instance};
    return own.contains(appId);
}
