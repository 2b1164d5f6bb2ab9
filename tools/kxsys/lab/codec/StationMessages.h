// What a station publishes, as the exact bytes that go out: one compact JSON object each.
//   status   {"state": "online", "since": TIME, "expert": {"name", "version"}, "devices": N}
//            {"state": "offline", "since": TIME}, or "since": null from the connection's will
//   device   the device as `kxsys get --json` prints it, with "station" and "since" added
//   event    {"event": "arrival" | "removal", "item": ..., "time": TIME}
#pragma once

#include "host/ExpertIdentity.h"
#include "report/DeviceRecord.h"

#include <cstddef>
#include <string>

namespace kxsys::lab {

enum class ChangeKind { Arrival, Removal };

std::string onlineStatus(const std::string &since, const ExpertIdentity &expert, size_t deviceCount);
std::string offlineStatus(const std::string &since);
std::string willStatus();
std::string devicePayload(const DeviceRecord &device, const std::string &station, const std::string &since);
std::string eventPayload(ChangeKind kind, const std::string &item, const std::string &time);

// Now, as the messages write times (ISO 8601, UTC, microseconds).
std::string timeNow();

} // namespace kxsys::lab
