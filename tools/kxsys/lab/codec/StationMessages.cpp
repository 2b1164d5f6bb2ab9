/*
 * Composes a station's outgoing payloads as JSON and dumps them without indentation, each function
 * from its arguments alone except timeNow, which reads the clock.
 */
#include "lab/codec/StationMessages.h"

#include "report/DeviceJson.h"
#include "report/ValueText.h"
#include "report/WallClock.h"

namespace kxsys::lab {

std::string onlineStatus(const std::string &since, const ExpertIdentity &expert, size_t deviceCount) {
    return Json{{"state", "online"},
                {"since", since},
                {"expert", {{"name", expert.name}, {"version", expert.version}}},
                {"devices", deviceCount}}
        .dump();
}

std::string offlineStatus(const std::string &since) { return Json{{"state", "offline"}, {"since", since}}.dump(); }

// A will is handed to the broker ahead of the loss it announces, so no time can be given; since
// stays present as null because the status reader refuses a status without it.
std::string willStatus() { return Json{{"state", "offline"}, {"since", nullptr}}.dump(); }

std::string devicePayload(const DeviceRecord &device, const std::string &station, const std::string &since) {
    Json json = deviceJson(device);
    json[DeviceJsonFields::station] = station;
    json[DeviceJsonFields::since] = since;
    return json.dump();
}

std::string eventPayload(ChangeKind kind, const std::string &item, const std::string &time) {
    return Json{{"event", kind == ChangeKind::Arrival ? "arrival" : "removal"}, {"item", item}, {"time", time}}.dump();
}

std::string timeNow() { return timestampText(currentTime()); }

} // namespace kxsys::lab
