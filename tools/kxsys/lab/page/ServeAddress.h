// Where the page listens: `--serve [ADDR:]PORT` read, and whether the address is a loopback one.
#pragma once

#include <optional>
#include <string>

namespace kxsys::lab::page {

struct ServeAddress {
    std::string host = "127.0.0.1"; // without brackets for IPv6
    int port = 0;
};

// nullopt when the text is no [ADDR:]PORT ("8080", "0.0.0.0:8080", "[::1]:8080"; port 1..65535).
std::optional<ServeAddress> parseServeAddress(const std::string &text);

// 127.0.0.0/8, ::1 and "localhost": the only addresses on which a page may be served without
// authentication or an explicit --serve-open.
bool isLoopbackHost(const std::string &host);

} // namespace kxsys::lab::page
