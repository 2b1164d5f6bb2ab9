// What a station publishes, as the exact bytes that go out: one compact JSON object each.
//   status   {"state": "online", "since": TIME, "expert": {"name", "version"}, "devices": N,
//             "session": S, "instance": I, "started": TIME, "host": H[, "replaces": I2]}
//            {"state": "offline", "since": TIME, "devices": N, "session": S, "instance": I, ...}
//            or {"state": "offline", "since": null, "instance": I, ...} from the connection's will
//   device   the device as `kxsys get --json` prints it, with "station", "since" and "session" added
//   event    {"event": "arrival" | "removal", "item": ..., "time": TIME}
// A session is one connection of a station: its status names it and says how many devices it
// has, and each of its device messages names it, so that a reader knows when it has them all
// and which device messages an older connection left behind.
#pragma once

#include "host/ExpertIdentity.h"
#include "report/DeviceRecord.h"

#include <cstddef>
#include <string>

namespace kxsys::lab {

enum class ChangeKind { Arrival, Removal };

// Who writes a station's messages: one run of `kxsys publish` (its instance) and its present
// connection (its session).
struct PublisherIdentity {
    std::string instance; // random, one per run
    std::string started;  // when the run started
    std::string host;     // the machine the run is on
    std::string replaces; // the instance this run took over (--replace), or ""
    std::string session;  // random, one per connection
};

std::string onlineStatus(const std::string &since, const ExpertIdentity &expert, size_t deviceCount,
                         const PublisherIdentity &publisher);
std::string offlineStatus(const std::string &since, size_t deviceCount, const PublisherIdentity &publisher);
std::string willStatus(const PublisherIdentity &publisher);
std::string devicePayload(const DeviceRecord &device, const std::string &station, const std::string &since,
                          const std::string &session);
std::string eventPayload(ChangeKind kind, const std::string &item, const std::string &time);

// Now, as the messages write times (ISO 8601, UTC, microseconds).
std::string timeNow();

// A new random identifier: 16 lowercase hex digits.
std::string newIdentifier();

} // namespace kxsys::lab
