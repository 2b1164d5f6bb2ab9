/*
 * Splits a broker URL into TLS flag, host and port, and writes it back as text. parseBrokerUrl()
 * works from the left: scheme, one optional trailing slash, host, port. Whatever does not fit ends
 * in refuse(), whose UsageError quotes the URL as it was given.
 */
#include "lab/session/BrokerUrl.h"

#include "KxsysError.h"

#include <cctype>

namespace kxsys::lab {
namespace {

constexpr uint16_t kPlainPort = 1883;
constexpr uint16_t kTlsPort = 8883;

[[noreturn]] void refuse(const std::string &url, const std::string &why) {
    throw UsageError("--broker '" + url + "': " + why + " (give mqtt://HOST[:PORT] or mqtts://HOST[:PORT])");
}

// Five characters at most keep the sum within 99999, so it cannot overflow before the range check.
// Leading zeros count: "00080" is 80, "000080" is refused.
uint16_t portNumber(const std::string &url, const std::string &text) {
    if (text.empty() || text.size() > 5)
        refuse(url, "the port must be a number from 1 to 65535");
    uint32_t port = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            refuse(url, "the port must be a number from 1 to 65535");
        port = port * 10 + uint32_t(c - '0');
    }
    if (port == 0 || port > 65535)
        refuse(url, "the port must be a number from 1 to 65535");
    return static_cast<uint16_t>(port);
}

bool hostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

} // namespace

std::string BrokerUrl::text() const {
    const bool bracketed = host.find(':') != std::string::npos;
    return std::string(tls ? "mqtts://" : "mqtt://") + (bracketed ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

BrokerUrl parseBrokerUrl(const std::string &url) {
    BrokerUrl broker;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        broker.tls = true;
        rest = url.substr(8);
    } else {
        refuse(url, "unknown scheme");
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            refuse(url, "an IPv6 address needs its closing ']'");
        broker.host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            refuse(url, "unexpected text after the host");
        if (!after.empty())
            portText = after.substr(1), broker.port = portNumber(url, portText);
        for (char c : broker.host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                refuse(url, "not an IPv6 address: '" + broker.host + "'");
    } else {
        // The first colon ends the host, so an IPv6 address without brackets is refused: "::1"
        // leaves ":1" as the port. A user name before the host fails too, as '@' is no host
        // character.
        const size_t colon = rest.find(':');
        broker.host = rest.substr(0, colon);
        if (colon != std::string::npos)
            broker.port = portNumber(url, rest.substr(colon + 1));
        for (char c : broker.host)
            if (!hostCharacter(c))
                refuse(url, "not a host name: '" + broker.host + "'");
    }
    if (broker.host.empty())
        refuse(url, "no host");
    // portNumber() refuses an explicit 0, so 0 here means that no port was given.
    if (broker.port == 0)
        broker.port = broker.tls ? kTlsPort : kPlainPort;
    return broker;
}

} // namespace kxsys::lab
