/*
 * Announces the clipboard's changes and sets its content through a data-control device. Incoming,
 * an offer is recorded when introduced, gathers its types from its own events, and is handed to
 * `changed` once it is named the selection. Outgoing, `setSelection` posts the making of a source,
 * and `serve` answers that source's requests from `served` until the compositor cancels it.
 * Protocol requests go out on the connection's thread, reached with `post` or `run`; the ownership
 * flags are also read and set from other threads, so a mutex guards them.
 */
#include "Platform/Wayland/WaylandClipboard.h"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <wayland-client.h>

#include "Platform/Wayland/PipeTransfer.h"
#include "Platform/Wayland/WaylandConnection.h"
#include "Util/Log.h"
#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

// The two protocols are the same messages under two names: one code path speaks both, sending each
// request by its number, which the generated headers give alike for both.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

namespace {

// What differs between the two protocols at run time: the interfaces that new proxies are made
// with, and the versions to bind.
struct Protocol {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
    uint32_t minimumVersion;
    uint32_t wantedVersion;
};

// The order is the preference: `create` takes the first entry that binds, so with both on offer
// the `ext` one is used.
const Protocol protocols[] = {
    {&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
        &ext_data_control_source_v1_interface, 1, 1},
    // Version 2 tells the primary selection apart, so it is never taken for the clipboard.
    {&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
        &zwlr_data_control_source_v1_interface, 2, 2},
};

// The listeners, laid out as the generated ones are, over plain proxies.
struct DeviceListener {
    // libwayland picks the function by the event's number, so the order of these members must stay
    // that of the protocol's events.
    void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
    void (*selection)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
    void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
};
// As above, the order follows the event numbers: `send` is 0 and `cancelled` is 1.
struct SourceListener {
    void (*send)(void*, wl_proxy*, const char*, int32_t);
    void (*cancelled)(void*, wl_proxy*);
};
struct OfferListener {
    void (*offer)(void*, wl_proxy*, const char*);
};

// Sends the destructor request and frees the client's proxy in one step, so the pointer must not
// be used afterwards. `opcode` has to be the destroy request of that proxy's own interface.
void destroyProxy(wl_proxy* proxy, uint32_t opcode)
{
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

} // namespace

// Allocated on its own because its address is the offer listener's data and must not change. It
// has one owner at a time: `announced` until the offer is named the selection, then the `Offer`
// object.
struct WaylandClipboard::Offer::State {
    wl_proxy* proxy = nullptr;
    QStringList types;
};

// The device and source listeners hold this as a raw pointer, so it has to outlive those proxies;
// `teardown` destroys them before it is released.
struct WaylandClipboard::Impl {
    std::shared_ptr<WaylandConnection> connection;
    const Protocol* protocol = nullptr;
    SelectionChanged changed;
    ReadNotice read;
    // The following only on the connection's thread.
    std::function<void()> ended;
    wl_proxy* manager = nullptr;
    wl_proxy* device = nullptr;
    std::unordered_map<wl_proxy*, Offer::State*> announced; // offers not yet named a selection
    wl_proxy* source = nullptr;                             // Tavrix's selection, until cancelled
    struct Served {
        std::shared_ptr<const Formats> formats;
        LaterFormats later;
    };
    // Keyed by source, since several can stand at once: after a second `setSelection` the first
    // one's entry remains until its `cancelled` event.
    std::unordered_map<wl_proxy*, Served> served;
    // Any thread: Tavrix's selection stands, or is on its way to the compositor.
    std::mutex ownership;
    bool owns = false;
    // Keeps `owns` true when an old source is cancelled while a new selection is still queued.
    int unsent = 0; // selections posted but not yet sent

    void offered(wl_proxy* offer);
    void selected(wl_proxy* offer);
    void dropOffer(wl_proxy* offer);
    void serve(wl_proxy* source, const char* type, int32_t fd);
    void cancelled(wl_proxy* source);
    void teardown();
};

namespace {

const OfferListener offerListener = {[](void* data, wl_proxy*, const char* type) {
    static_cast<WaylandClipboard::Offer::State*>(data)->types.append(QString::fromUtf8(type));
}};

const DeviceListener deviceListener = {
    [](void* data, wl_proxy*, wl_proxy* offer) { static_cast<WaylandClipboard::Impl*>(data)->offered(offer); },
    [](void* data, wl_proxy*, wl_proxy* offer) { static_cast<WaylandClipboard::Impl*>(data)->selected(offer); },
    [](void* data, wl_proxy*) {
        auto* impl = static_cast<WaylandClipboard::Impl*>(data);
        Log::warning(Log::capture(), "the compositor ended Tavrix's clipboard device");
        destroyProxy(impl->device, EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
        // Cleared before `ended` is called, so that a selection posted later sends nothing to the
        // dead device and gives its ownership up again.
        impl->device = nullptr;
        if (auto ended = std::move(impl->ended))
            ended();
    },
    // The primary selection is never the clipboard: its offers are let go at once.
    [](void* data, wl_proxy*, wl_proxy* offer) { static_cast<WaylandClipboard::Impl*>(data)->dropOffer(offer); },
};

const SourceListener sourceListener = {
    [](void* data, wl_proxy* source, const char* type, int32_t fd) {
        static_cast<WaylandClipboard::Impl*>(data)->serve(source, type, fd);
    },
    [](void* data, wl_proxy* source) { static_cast<WaylandClipboard::Impl*>(data)->cancelled(source); },
};

} // namespace

void WaylandClipboard::Impl::offered(wl_proxy* offer)
{
    auto* state = new Offer::State{offer, {}};
    announced[offer] = state;
    // Added within the event that introduces the offer, so its type events, dispatched after this
    // one, find a listener.
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&offerListener)), state);
}

void WaylandClipboard::Impl::dropOffer(wl_proxy* offer)
{
    // A null offer means that the primary selection was cleared.
    if (!offer)
        return;
    const auto it = announced.find(offer);
    if (it != announced.end()) {
        delete it->second;
        announced.erase(it);
    }
    destroyProxy(offer, EXT_DATA_CONTROL_OFFER_V1_DESTROY);
}

void WaylandClipboard::Impl::selected(wl_proxy* offer)
{
    if (!offer) {
        changed(nullptr);
        return;
    }
    // Taking the entry out passes the state on: `dropOffer` and `teardown` no longer find it, and
    // the destructor of `Offer` frees it instead.
    const auto it = announced.find(offer);
    if (it == announced.end())
        return;
    Offer::State* state = it->second;
    announced.erase(it);
    // Known by its marker, not by a source of Tavrix's standing: another client's selection may be
    // announced while Tavrix's own is on its way.
    const bool own = state->types.contains(QLatin1String(ownType));
    changed(std::shared_ptr<const Offer>(new Offer(connection, state, own)));
}

// Takes charge of `fd`: each path hands it to a writer or closes it. Finished formats are searched
// before later ones, and the first entry of the wanted name wins.
void WaylandClipboard::Impl::serve(wl_proxy* from, const char* type, int32_t fd)
{
    const auto it = served.find(from);
    const QString wanted = QString::fromUtf8(type);
    // What the paster waits for before it puts the earlier clipboard back; asking for the marker is no read.
    const auto noteRead = [&]() -> std::function<void(pid_t, bool)> {
        // Only the selection set last counts: a reader still served by a replaced source is not
        // reported.
        if (from == source && wanted != QLatin1String(ownType) && read) {
            if (std::function<void(pid_t, bool)> taken = read(wanted))
                return taken;
        }
        // A function that does nothing, so that callers can use the result without testing for an
        // empty one.
        return [](pid_t, bool) {};
    };
    if (it != served.end()) {
        for (const auto& [name, bytes] : *it->second.formats) {
            if (name == wanted) {
                // Counted as it begins, told once the reader has it: a new selection that comes while a
                // reader is still reading makes it drop what it read (GTK 3 then asks the new one).
                PipeTransfer::writeAllDetached(fd, bytes, serveSilence, noteRead());
                return;
            }
        }
        for (const auto& [name, write] : it->second.later) {
            if (name == wanted) {
                const std::function<void(pid_t, bool)> taken = noteRead();
                write(fd);
                taken(0, false);
                return;
            }
        }
    }
    // The type is not held, or the source is unknown. Closing the pipe gives the reader an end of
    // file instead of a wait without end.
    close(fd);
}

void WaylandClipboard::Impl::cancelled(wl_proxy* cancelledSource)
{
    // The cancelled source may be an earlier one. With A replaced by B, A's event finds `source`
    // equal to B, so only A's entry and proxy go, and ownership stays.
    if (cancelledSource == source) {
        source = nullptr;
        std::lock_guard lock(ownership);
        if (unsent == 0)
            owns = false;
    }
    served.erase(cancelledSource);
    destroyProxy(cancelledSource, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
}

// Destroys what is still held here, the manager last. Offers already handed out are not in
// `announced`; their own destructor posts their end.
void WaylandClipboard::Impl::teardown()
{
    for (auto& [offer, state] : announced) {
        destroyProxy(offer, EXT_DATA_CONTROL_OFFER_V1_DESTROY);
        delete state;
    }
    announced.clear();
    for (auto& [s, formats] : served)
        destroyProxy(s, EXT_DATA_CONTROL_SOURCE_V1_DESTROY);
    // Cleared after the loop rather than during it, as erasing the current entry would invalidate
    // the iterator.
    served.clear();
    source = nullptr;
    {
        std::lock_guard lock(ownership);
        owns = false;
    }
    // Null when the compositor has already ended the device.
    if (device)
        destroyProxy(device, EXT_DATA_CONTROL_DEVICE_V1_DESTROY);
    device = nullptr;
    if (manager)
        destroyProxy(manager, EXT_DATA_CONTROL_MANAGER_V1_DESTROY);
    manager = nullptr;
}

WaylandClipboard::Offer::Offer(std::shared_ptr<WaylandConnection> connection, State* state, bool own)
    : connection_(std::move(connection)), state_(state), own_(own)
{
}

// The last reference may be let go on any thread, so the work is posted. The lambda takes the
// state pointer by value, because this object is gone when it runs.
WaylandClipboard::Offer::~Offer()
{
    connection_->post([state = state_] {
        destroyProxy(state->proxy, EXT_DATA_CONTROL_OFFER_V1_DESTROY);
        delete state;
    });
}

const QStringList& WaylandClipboard::Offer::types() const
{
    // Complete before the offer was announced, and never changed after.
    return state_->types;
}

// Returns without waiting for the request to be sent. The reader sees the end of the data only
// when each copy of the write end is closed, the one here included.
int WaylandClipboard::Offer::receive(const QString& type) const
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    // Sent after anything posted before, and before the offer's destruction, which is posted later.
    connection_->post([proxy = state_->proxy, type = type.toUtf8(), writeEnd = ends[1]] {
        wl_proxy_marshal_flags(proxy, EXT_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr, wl_proxy_get_version(proxy), 0,
            type.constData(), writeEnd);
        close(writeEnd); // the request carries a copy
    });
    return ends[0];
}

// The lambda fills `impl` through references and `device` is read straight after, so this relies
// on `run` returning only when the lambda is done. A missing seat or manager leaves `device` null,
// which is the one failure test needed.
std::shared_ptr<WaylandClipboard> WaylandClipboard::create(std::shared_ptr<WaylandConnection> connection, SelectionChanged changed,
    ReadNotice read)
{
    if (!connection)
        return nullptr;
    auto impl = std::make_shared<Impl>();
    impl->connection = connection;
    impl->changed = std::move(changed);
    impl->read = std::move(read);
    connection->run([&] {
        if (!connection->seat())
            return;
        for (const Protocol& protocol : protocols) {
            impl->manager = static_cast<wl_proxy*>(connection->bind(protocol.manager, protocol.wantedVersion, protocol.minimumVersion));
            if (impl->manager) {
                impl->protocol = &protocol;
                break;
            }
        }
        if (!impl->manager)
            return;
        impl->device = wl_proxy_marshal_flags(impl->manager, EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
            impl->protocol->device, wl_proxy_get_version(impl->manager), 0, nullptr, connection->seat());
        // The listener gets a raw pointer; the returned object keeps `impl` alive until its
        // destructor has torn the proxies down.
        wl_proxy_add_listener(impl->device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&deviceListener)), impl.get());
    });
    if (!impl->device)
        return nullptr;
    return std::shared_ptr<WaylandClipboard>(new WaylandClipboard(std::move(impl)));
}

WaylandClipboard::WaylandClipboard(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

void WaylandClipboard::onEnded(std::function<void()> ended)
{
    // The test and the store run on the thread that handles `finished`, so the device cannot end
    // between them and leave `ended` uncalled.
    impl_->connection->run([&, impl = impl_.get()] {
        if (impl->device)
            impl->ended = std::move(ended);
        else
            ended(); // ended already
    });
}

WaylandClipboard::~WaylandClipboard()
{
    // Uses `run`, not `post`: `impl_` is released after this body, and the teardown must be over
    // by then.
    impl_->connection->run([impl = impl_.get()] { impl->teardown(); });
}

QString WaylandClipboard::protocolName() const
{
    return QString::fromLatin1(impl_->protocol->manager->name);
}

bool WaylandClipboard::isOn(const std::shared_ptr<WaylandConnection>& connection) const
{
    return impl_->connection == connection;
}

// Answers from the flag that `setSelection` sets at once, so it can be true before the compositor
// has been sent the selection.
bool WaylandClipboard::ownsSelection() const
{
    std::lock_guard lock(impl_->ownership);
    return impl_->owns;
}

// `formats` must not be null, even for clearing: it is an empty list then. The claim is made here,
// on the caller's thread, and the protocol requests follow in the posted lambda.
bool WaylandClipboard::setSelection(std::shared_ptr<const Formats> formats, LaterFormats later)
{
    Impl* impl = impl_.get();
    if (!impl->connection->isAlive())
        return false;
    const bool clearing = formats->empty() && later.empty();
    {
        std::lock_guard lock(impl->ownership);
        impl->owns = !clearing;
        // Example: A stands and B is set, so `unsent` is 1. If A's `cancelled` is handled before
        // the lambda below runs, `cancelled` leaves `owns` true; the lambda then brings the count
        // back to 0 with B in place.
        ++impl->unsent;
    }
    impl->connection->post([impl, formats = std::move(formats), later = std::move(later), clearing]() mutable {
        // Stays null when clearing, and a null source in the request below is what empties the
        // clipboard.
        wl_proxy* source = nullptr;
        if (impl->device && !clearing) {
            source = wl_proxy_marshal_flags(impl->manager, EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
                impl->protocol->source, wl_proxy_get_version(impl->manager), 0, nullptr);
            wl_proxy_add_listener(source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(&sourceListener)), impl);
            auto offer = [source](const QString& type) {
                wl_proxy_marshal_flags(source, EXT_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, wl_proxy_get_version(source), 0,
                    type.toUtf8().constData());
            };
            // Only the type names are sent now; the bytes wait for a `send` event. The protocol
            // wants them all offered before the source is made the selection.
            for (const auto& entry : *formats)
                offer(entry.first);
            for (const auto& entry : later)
                offer(entry.first);
            // Moves both lists away, so it has to come after the loops that read their names.
            impl->served[source] = {std::move(formats), std::move(later)};
        }
        if (impl->device) {
            wl_proxy_marshal_flags(impl->device, EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr,
                wl_proxy_get_version(impl->device), 0, source);
        }
        // The earlier source stays to be cancelled by the compositor; until then it still serves.
        impl->source = source;
        std::lock_guard lock(impl->ownership);
        --impl->unsent;
        // The device ended after the claim was made, so nothing was set and the claim is taken
        // back.
        if (!impl->device)
            impl->owns = false;
    });
    return true;
}
