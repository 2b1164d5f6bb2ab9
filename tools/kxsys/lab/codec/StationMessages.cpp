#include "lab/codec/StationMessages.h"

#include "report/DeviceJson.h"
#include "report/ValueText.h"
#include "report/WallClock.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

namespace kxsys::lab {
namespace {

void addRun(Json &json, const PublisherIdentity &publisher) {
    json["instance"] = publisher.instance;
    json["started"] = publisher.started;
    json["host"] = publisher.host;
    if (!publisher.replaces.empty())
        json["replaces"] = publisher.replaces;
}

} // namespace

std::string onlineStatus(const std::string &since, const ExpertIdentity &expert, size_t deviceCount,
                         const PublisherIdentity &publisher) {
    Json json{{"state", "online"},
              {"since", since},
              {"expert", {{"name", expert.name}, {"version", expert.version}}},
              {"devices", deviceCount},
              {"session", publisher.session}};
    addRun(json, publisher);
    return json.dump();
}

std::string offlineStatus(const std::string &since, size_t deviceCount, const PublisherIdentity &publisher) {
    Json json{{"state", "offline"}, {"since", since}, {"devices", deviceCount}, {"session", publisher.session}};
    addRun(json, publisher);
    return json.dump();
}

std::string willStatus(const PublisherIdentity &publisher) {
    Json json{{"state", "offline"}, {"since", nullptr}};
    addRun(json, publisher);
    return json.dump();
}

std::string devicePayload(const DeviceRecord &device, const std::string &station, const std::string &since,
                          const std::string &session) {
    Json json = deviceJson(device);
    json[DeviceJsonFields::station] = station;
    json[DeviceJsonFields::since] = since;
    json[DeviceJsonFields::session] = session;
    return json.dump();
}

std::string eventPayload(ChangeKind kind, const std::string &item, const std::string &time) {
    return Json{{"event", kind == ChangeKind::Arrival ? "arrival" : "removal"}, {"item", item}, {"time", time}}.dump();
}

std::string timeNow() { return timestampText(currentTime()); }

std::string newIdentifier() {
    static std::mt19937_64 random = [] {
        std::random_device device;
        return std::mt19937_64((uint64_t(device()) << 32 | device()) ^
                               uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    }();
    static std::mutex guard;
    std::lock_guard<std::mutex> lock(guard);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

} // namespace kxsys::lab
