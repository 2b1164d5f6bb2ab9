// Where the lab's broker is: mqtt://HOST[:PORT] (plain, 1883) or mqtts://HOST[:PORT] (TLS, 8883).
#pragma once

#include <cstdint>
#include <string>

namespace kxsys::lab {

struct BrokerUrl {
    bool tls = false;
    std::string host;
    uint16_t port = 0;

    // "mqtt://host:1883", the form messages name the broker in.
    std::string text() const;
};

// Throws UsageError naming what is wrong with the URL. A host may be a name, an IPv4 address
// or an IPv6 address in brackets ("mqtt://[::1]:1883").
BrokerUrl parseBrokerUrl(const std::string &url);

} // namespace kxsys::lab
