// What `--serve` and its options ask of the page's server, and the one rule they must meet: a page
// beyond this machine is either protected (a password over TLS) or declared open.
#pragma once

#include "lab/page/ServeAddress.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kxsys::lab::page {

struct ServeSettings {
    ServeAddress address;
    std::string passwordFile; // --serve-password-file: lines of USER:PASSWORD; empty: no authentication
    std::string certFile;     // --serve-cert and --serve-key: TLS
    std::string keyFile;
    bool open = false;          // --serve-open: off loopback without a password, on purpose
    size_t maxStreams = 100;    // event streams open at once; more are answered 503
    size_t streamQueue = 4096;  // events waiting for one stream; a stream that falls further behind is dropped
};

// The fault's one line, or nullopt when the settings may be served.
std::optional<std::string> serveSettingsFault(const ServeSettings &settings);

} // namespace kxsys::lab::page
