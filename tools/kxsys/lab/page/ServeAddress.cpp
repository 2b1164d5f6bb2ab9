/*
 * Reads a listening address from text and tells loopback hosts from others. parseServeAddress
 * divides the text at the brackets or at the last colon, and keeps the default host when only a
 * port is given. One part that breaks the rules makes the whole result nullopt.
 */
#include "lab/page/ServeAddress.h"

#include <cctype>

namespace kxsys::lab::page {
namespace {

std::optional<int> portNumber(const std::string &text) {
    // Five digits give at most 99999, so the sum below cannot overflow; 70000 passes here and
    // fails the range check.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool plainHost(const std::string &host) {
    if (host.empty())
        return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            return false;
    return true;
}

} // namespace

std::optional<ServeAddress> parseServeAddress(const std::string &text) {
    ServeAddress address;
    std::string portText = text;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // In [::1]:8080 the bracket closes at index 4, so the colon must be at 5 and the port
        // starts at 6.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        address.host = text.substr(1, close - 1);
        if (address.host.empty() || address.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return std::nullopt;
        portText = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        address.host = text.substr(0, colon);
        // An IPv6 address without brackets ends here: ::1:8080 gives the host ::1, whose colons
        // plainHost refuses.
        if (!plainHost(address.host))
            return std::nullopt;
        portText = text.substr(colon + 1);
    }
    const std::optional<int> port = portNumber(portText);
    if (!port)
        return std::nullopt;
    address.port = *port;
    return address;
}

bool isLoopbackHost(const std::string &host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

} // namespace kxsys::lab::page
