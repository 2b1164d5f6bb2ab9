// A station's status read in one pass without building a document (a document of a large
// status costs many times its size, and its destruction allocates):
//   {"state": "online" | "offline", "since": TIME | null, "expert": {"name", "version"}, ...}
// Other members are skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kxsys::lab {

struct StationStatus {
    bool online = false;
    std::optional<std::string> since; // null from a will: the station died
    std::string expertName;
    std::string expertVersion;
};

// The status, or nullopt with why (for the warning) when the payload is not one.
std::optional<StationStatus> readStationStatus(std::string_view payload, std::string &why);

} // namespace kxsys::lab
