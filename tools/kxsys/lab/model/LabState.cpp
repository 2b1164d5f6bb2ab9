#include "lab/model/LabState.h"

namespace kxsys::lab {

LabStation &LabState::station(const std::string &name) {
    LabStation &station = stations_[name];
    if (station.name.empty())
        station.name = name;
    return station;
}

void LabState::take(LabMessage &&message, const ChangeSink *tell) {
    switch (message.kind) {
    case LabMessage::Kind::Status: takeStatus(message, tell); break;
    case LabMessage::Kind::Device: takeDevice(std::move(message), tell); break;
    case LabMessage::Kind::DeviceCleared: takeCleared(message, tell); break;
    case LabMessage::Kind::Junk:
    case LabMessage::Kind::Other: break;
    }
}

void LabState::takeStatus(const LabMessage &message, const ChangeSink *tell) {
    LabStation &station = this->station(message.station);
    const StationState state = message.status.online ? StationState::Online : StationState::Offline;
    const bool changed = station.state != state;
    station.state = state;
    station.since = message.status.since;
    station.lost = !message.status.online && !message.status.since;
    station.expertName = message.status.expertName;
    station.expertVersion = message.status.expertVersion;
    if (changed && tell)
        (*tell)({state == StationState::Online ? LabChange::Kind::StationOnline : LabChange::Kind::StationOffline,
                 message.station, {}, nullptr, message.status.since.value_or(std::string())});
}

void LabState::takeDevice(LabMessage &&message, const ChangeSink *tell) {
    LabStation &station = this->station(message.station);
    if (resyncing_)
        seenSinceResync_[message.station].insert(message.item);
    LabDevice &now = message.device;
    const auto known = station.devices.find(message.item);
    if (known == station.devices.end()) {
        const LabDevice &kept = station.devices.emplace(message.item, std::move(now)).first->second;
        if (tell)
            (*tell)({LabChange::Kind::Arrival, message.station, message.item, &kept, kept.since});
        return;
    }
    LabDevice &held = known->second;
    if (held.line == now.line && held.properties == now.properties && held.since == now.since)
        return; // republished after a reconnect: nothing new
    LabDevice before = std::move(held);
    held = std::move(now);
    if (tell)
        (*tell)({LabChange::Kind::Changed, message.station, message.item, &held, held.since, &before});
}

void LabState::takeCleared(const LabMessage &message, const ChangeSink *tell) {
    const auto station = stations_.find(message.station);
    if (station == stations_.end())
        return;
    const auto known = station->second.devices.find(message.item);
    if (known == station->second.devices.end())
        return;
    const LabDevice gone = std::move(known->second);
    station->second.devices.erase(known);
    if (tell)
        (*tell)({LabChange::Kind::Removal, message.station, message.item, &gone, {}});
}

void LabState::beginResync() {
    resyncing_ = true;
    seenSinceResync_.clear();
}

void LabState::endResync(const ChangeSink &tell) {
    if (!resyncing_)
        return;
    resyncing_ = false;
    for (auto &[name, station] : stations_) {
        const std::set<std::string> &seen = seenSinceResync_[name];
        for (auto device = station.devices.begin(); device != station.devices.end();) {
            if (seen.count(device->first) != 0) {
                ++device;
                continue;
            }
            const LabDevice gone = std::move(device->second);
            device = station.devices.erase(device);
            tell({LabChange::Kind::Removal, name, gone.item, &gone, {}});
        }
    }
    seenSinceResync_.clear();
}

const char *stateText(StationState state) {
    switch (state) {
    case StationState::Online: return "online";
    case StationState::Offline: return "offline";
    case StationState::Unknown: break;
    }
    return "unknown";
}

} // namespace kxsys::lab
