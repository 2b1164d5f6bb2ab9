// A station's status read in one pass without building a document (a document of a large
// status costs many times its size, and its destruction allocates):
//   {"state": "online" | "offline", "since": TIME | null, "expert": {"name", "version"},
//    "session", "devices", "instance", "started", "host", "replaces", ...}
// Other members are skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kxsys::lab {

struct StationStatus {
    bool online = false;
    std::optional<std::string> since; // null from a will: the station died
    std::string expertName;
    std::string expertVersion;
    // Fields a station of an older kxsys does not write: "" or nullopt then.
    std::string session;           // the connection whose devices these are
    std::optional<size_t> devices; // how many devices that session has
    std::string instance;          // the run of `kxsys publish` that wrote it
    std::string started;           // when that run started
    std::string host;              // where it runs
    std::string replaces;          // the instance it took over on purpose
};

// The status, or nullopt with why (for the warning) when the payload is not one.
std::optional<StationStatus> readStationStatus(std::string_view payload, std::string &why);

} // namespace kxsys::lab
