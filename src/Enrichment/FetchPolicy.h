#pragma once

#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>
#include <optional>

struct sockaddr;

// Which addresses the HTTP client may reach. Production reaches public addresses only; "loopback" reaches
// literal loopback addresses only and refuses every other host before it is looked up; "off" reaches
// nothing. Read from TAVRIX_FETCH_POLICY (unset or empty means production).
class FetchPolicy {
public:
    enum class Mode { production, loopback, off };

    // An IPv4 or IPv6 address; IPv4 is kept in its IPv4-mapped IPv6 form.
    struct Address {
        std::array<uint8_t, 16> bytes{};
        static std::optional<Address> fromLiteral(const QString& text); // no lookup
        static std::optional<Address> fromSocket(const sockaddr* address);
        bool isMappedIPv4() const;
    };

    explicit FetchPolicy(Mode mode = Mode::production) : mode_(mode) {}
    // An unknown value of the variable falls back to "off": a typo must not open the network.
    static FetchPolicy fromEnvironment();
    static std::optional<Mode> modeNamed(const QString& name);

    Mode mode() const { return mode_; }

    // Before any name lookup: http or https, a host, and for "loopback" a literal loopback address.
    bool allowsRequest(const QUrl& url) const;
    // For every connection, redirects included, with the address actually about to be connected.
    bool allowsAddress(const Address& address) const;
    bool allowsAddress(const sockaddr* address) const;

    // Public unicast: not unspecified, loopback, private, shared, link-local, multicast or reserved.
    static bool isPublicAddress(const Address& address);
    static bool isLoopbackAddress(const Address& address);

private:
    Mode mode_;
};
