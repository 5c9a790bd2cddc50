/*
 * Decides which addresses the program may fetch from, by a mode read from the environment.
 * allowsRequest() judges a URL before any lookup, and allowsAddress() judges the address that a
 * name turned out to have; a name that passes the first check still needs the second. Both work on
 * one 16-byte form in which IPv4 is held as a mapped IPv6 address, so the range checks need no
 * separate address type.
 */
#include "Enrichment/FetchPolicy.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include "Util/Log.h"

std::optional<FetchPolicy::Mode> FetchPolicy::modeNamed(const QString& name)
{
    // An unset variable arrives here as an empty name and so means production.
    if (name.isEmpty() || name == "production")
        return Mode::production;
    if (name == "loopback")
        return Mode::loopback;
    if (name == "off")
        return Mode::off;
    return std::nullopt;
}

FetchPolicy FetchPolicy::fromEnvironment()
{
    const QString value = QString::fromUtf8(qgetenv("TAVRIX_FETCH_POLICY")).trimmed();
    if (auto mode = modeNamed(value))
        return FetchPolicy(*mode);
    // A misspelt mode fetches nothing rather than falling back to production.
    Log::warning(Log::enrich(), "unknown TAVRIX_FETCH_POLICY \"%s\": fetching nothing", qUtf8Printable(value));
    return FetchPolicy(Mode::off);
}

namespace {

using Address = FetchPolicy::Address;

Address mapped(const uint8_t v4[4])
{
    Address a;
    // These two bytes are the marker that isMappedIPv4() looks for; the IPv4 address fills bytes
    // 12 to 15.
    a.bytes[10] = 0xff;
    a.bytes[11] = 0xff;
    std::memcpy(a.bytes.data() + 12, v4, 4);
    return a;
}

// Whether the first `prefix` bits of the address equal those of `network`.
bool inNetwork(const uint8_t* bytes, std::initializer_list<uint8_t> network, int prefix)
{
    // Compares byte by byte and masks the last, partial one. For {100, 64} with prefix 10, the
    // first byte must be 100 and the second is masked with 0xc0, so 64 to 127 match and 128 does
    // not. The network list needs an entry for each byte the prefix touches, or net runs past its
    // end.
    auto net = network.begin();
    for (int bit = 0; bit < prefix; bit += 8, ++net) {
        const int bits = std::min(8, prefix - bit);
        const uint8_t mask = uint8_t(0xff << (8 - bits));
        if ((bytes[bit / 8] & mask) != (*net & mask))
            return false;
    }
    return true;
}

} // namespace

std::optional<Address> Address::fromLiteral(const QString& text)
{
    // Characters outside Latin-1 become question marks, which inet_pton rejects, so such a host
    // counts as a name.
    QByteArray host = text.toLatin1();
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    uint8_t buffer[16];
    if (inet_pton(AF_INET, host.constData(), buffer) == 1)
        return mapped(buffer);
    if (inet_pton(AF_INET6, host.constData(), buffer) == 1) {
        Address a;
        std::memcpy(a.bytes.data(), buffer, 16);
        return a;
    }
    return std::nullopt;
}

std::optional<Address> Address::fromSocket(const sockaddr* address)
{
    if (!address)
        return std::nullopt;
    if (address->sa_family == AF_INET) {
        // sin_addr is in network byte order, so its bytes can be copied without swapping.
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return mapped(reinterpret_cast<const uint8_t*>(&in->sin_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        Address a;
        std::memcpy(a.bytes.data(), &in6->sin6_addr, 16);
        return a;
    }
    return std::nullopt;
}

bool Address::isMappedIPv4() const
{
    return inNetwork(bytes.data(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96);
}

bool FetchPolicy::isLoopbackAddress(const Address& a)
{
    if (a.isMappedIPv4())
        return a.bytes[12] == 127;
    return inNetwork(a.bytes.data(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128);
}

namespace {

// net does not own its elements. The tables below are static and initialised in place, which keeps
// the arrays behind the lists alive.
struct Range {
    std::initializer_list<uint8_t> net;
    int prefix;
};

bool isPublicIPv4(const uint8_t* address)
{
    static const Range refused[] = {
        {{0}, 8}, {{10}, 8}, {{100, 64}, 10}, {{127}, 8}, {{169, 254}, 16}, {{172, 16}, 12},
        {{192, 0, 0}, 24},    // protocol assignments
        {{192, 0, 2}, 24},    // documentation
        {{192, 168}, 16},
        {{198, 18}, 15},      // benchmarking
        {{198, 51, 100}, 24}, // documentation
        {{203, 0, 113}, 24},  // documentation
        {{224}, 4}, {{240}, 4},
    };
    for (const auto& r : refused) {
        if (inNetwork(address, r.net, r.prefix))
            return false;
    }
    return true;
}

} // namespace

bool FetchPolicy::isPublicAddress(const Address& a)
{
    // Forms that carry an IPv4 address are judged by it: mapped, IPv4-compatible (::/96, which holds the
    // unspecified and loopback addresses too), NAT64 (64:ff9b::/96) and 6to4 (2002::/16).
    const uint8_t* bytes = a.bytes.data();
    if (a.isMappedIPv4() || inNetwork(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 96)
        || inNetwork(bytes, {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}, 96))
        return isPublicIPv4(bytes + 12);
    if (inNetwork(bytes, {0x20, 0x02}, 16))
        return isPublicIPv4(bytes + 2);
    static const Range refused6[] = {
        {{0x01, 0, 0, 0, 0, 0, 0, 0}, 64}, // discard only
        {{0x20, 0x01, 0x0d, 0xb8}, 32},    // documentation
        {{0xfc}, 7},                       // unique local
        {{0xfe, 0x80}, 10},                // link-local
        {{0xfe, 0xc0}, 10},                // site-local, deprecated
        {{0xff}, 8},                       // multicast
    };
    for (const auto& r : refused6) {
        if (inNetwork(a.bytes.data(), r.net, r.prefix))
            return false;
    }
    return true;
}

bool FetchPolicy::allowsRequest(const QUrl& url) const
{
    if (mode_ == Mode::off || !url.isValid())
        return false;
    const QString scheme = url.scheme();
    if ((scheme != "http" && scheme != "https") || url.host().isEmpty())
        return false;
    const auto literal = Address::fromLiteral(url.host());
    // Loopback mode takes literal addresses only; even "localhost" is refused, since it is a name.
    if (mode_ == Mode::loopback)
        return literal && isLoopbackAddress(*literal);
    // A literal address is judged here already; a name is judged again once it resolves.
    return !literal || isPublicAddress(*literal);
}

bool FetchPolicy::allowsAddress(const Address& address) const
{
    switch (mode_) {
    case Mode::off:
        return false;
    case Mode::loopback:
        return isLoopbackAddress(address);
    case Mode::production:
        return isPublicAddress(address);
    }
    // Reached only by a value outside the enumeration, which is refused as well.
    return false;
}

bool FetchPolicy::allowsAddress(const sockaddr* address) const
{
    // A null pointer or another address family gives no address and is refused.
    const auto a = Address::fromSocket(address);
    return a && allowsAddress(*a);
}
