#include "Platform/WaylandToplevels.h"

#include <wayland-client.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <mutex>
#include <vector>

#include "Platform/WaylandConnection.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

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
    std::uint32_t nextID = 1;
    std::vector<std::pair<int, std::function<void()>>> handlers; // the connection's thread only
    int nextHandler = 1;
    // Set once the list is let go: keeps this alive until the compositor's "finished", since events
    // for the manager and its windows may still come until then.
    std::shared_ptr<State> stopping;
    mutable std::mutex mutex;

    void announce()
    {
        // A handler may remove itself: run a copy.
        const auto current = handlers;
        for (const auto& handler : current)
            handler.second();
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
    handle->pending.id = handle->shown.id = state->nextID++;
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

WaylandToplevels::WaylandToplevels(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)), state_(std::make_shared<State>())
{
}

std::shared_ptr<WaylandToplevels> WaylandToplevels::create(std::shared_ptr<WaylandConnection> connection)
{
    if (!connection || !connection->offers("zwlr_foreign_toplevel_manager_v1"))
        return nullptr;
    std::shared_ptr<WaylandToplevels> toplevels(new WaylandToplevels(connection));
    State* state = toplevels->state_.get();
    connection->run([&] {
        state->seat = connection->seat();
        state->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            connection->bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
        if (state->manager)
            zwlr_foreign_toplevel_manager_v1_add_listener(state->manager, &managerListener, state);
    });
    if (!state->manager)
        return nullptr;
    // The windows there now: each arrives in one round trip, its title, id and state in the next.
    connection->roundtrip(2.0);
    connection->roundtrip(2.0);
    return toplevels;
}

std::shared_ptr<WaylandToplevels> WaylandToplevels::shared()
{
    // Never destroyed: it outlasts whatever asks at exit.
    static const auto* toplevels = new std::shared_ptr<WaylandToplevels>(create(WaylandConnection::shared()));
    return *toplevels;
}

WaylandToplevels::~WaylandToplevels()
{
    connection_->run([state = state_] {
        state->handlers.clear();
        state->destroyAll();
        if (state->manager) {
            state->stopping = state;
            zwlr_foreign_toplevel_manager_v1_stop(state->manager);
        }
    });
}

std::optional<WaylandToplevels::Toplevel> WaylandToplevels::activated() const
{
    if (!connection_->isAlive())
        return std::nullopt;
    std::lock_guard lock(state_->mutex);
    for (const auto& handle : state_->handles)
        if (handle->shown.activated)
            return handle->shown;
    return std::nullopt;
}

std::optional<WaylandToplevels::Toplevel> WaylandToplevels::find(std::uint32_t id) const
{
    std::lock_guard lock(state_->mutex);
    for (const auto& handle : state_->handles)
        if (handle->shown.id == id)
            return handle->shown;
    return std::nullopt;
}

void WaylandToplevels::activate(std::uint32_t id)
{
    connection_->post([state = state_, id] {
        if (!state->seat)
            return;
        for (const auto& handle : state->handles)
            if (handle->shown.id == id)
                zwlr_foreign_toplevel_handle_v1_activate(handle->proxy, state->seat);
    });
}

int WaylandToplevels::addActivationHandler(std::function<void()> changed)
{
    int number = 0;
    connection_->run([&, state = state_] {
        number = state->nextHandler++;
        state->handlers.emplace_back(number, std::move(changed));
    });
    return number;
}

void WaylandToplevels::removeActivationHandler(int handler)
{
    connection_->run([&, state = state_] {
        std::erase_if(state->handlers, [&](const auto& entry) { return entry.first == handler; });
    });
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
