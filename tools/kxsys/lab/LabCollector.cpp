/*
 * Keeps one view per station, updates it message by message and answers with what a watcher would
 * see change, so a repeated message yields an empty list. The handlers behind take share
 * stations_. Between beginResync and endResync they also mark the devices heard of, and endResync
 * removes those left unmarked.
 */
#include "lab/LabCollector.h"

namespace kxsys::lab {

std::vector<LabChange> LabCollector::take(const LabMessage &message) {
    switch (message.kind) {
    case LabMessage::Kind::Status: return takeStatus(message);
    case LabMessage::Kind::Device: return takeDevice(message);
    case LabMessage::Kind::DeviceCleared: return takeCleared(message);
    case LabMessage::Kind::Junk:
    case LabMessage::Kind::Other: break;
    }
    return {};
}

std::vector<LabChange> LabCollector::takeStatus(const LabMessage &message) {
    StationView &station = stations_[message.station];
    // Only the online flag counts as a change: a new since or expert is stored below but not
    // reported. A station's first status is reported even when it is offline.
    const bool changed = !station.statusSeen || station.status.online != message.status.online;
    station.statusSeen = true;
    station.status = message.status;
    if (!changed)
        return {};
    return {{message.status.online ? LabChange::Kind::Online : LabChange::Kind::Offline, message.station, {}, {}}};
}

std::vector<LabChange> LabCollector::takeDevice(const LabMessage &message) {
    // Creates the station if its device arrives before its status; stateText then says "unknown".
    StationView &station = stations_[message.station];
    // Must come before the early returns: an unchanged device returns at the line comparison, and
    // without its mark endResync would remove it.
    if (resyncing_)
        station.seenSinceResync[message.item] = true;
    const auto known = station.devices.find(message.item);
    if (!message.meetsConditions) {
        // A device that changed so as to fail the conditions has left the view.
        if (known == station.devices.end())
            return {};
        station.devices.erase(known);
        return {{LabChange::Kind::Removal, message.station, message.item, {}}};
    }
    if (known != station.devices.end() && known->second == message.line)
        return {}; // republished after a reconnect: nothing new
    station.devices[message.item] = message.line;
    return {{LabChange::Kind::Arrival, message.station, message.item, message.line}};
}

std::vector<LabChange> LabCollector::takeCleared(const LabMessage &message) {
    const auto station = stations_.find(message.station);
    // find and erase, not operator[], so clearing a topic of an unknown station adds no station.
    if (station == stations_.end() || station->second.devices.erase(message.item) == 0)
        return {};
    return {{LabChange::Kind::Removal, message.station, message.item, {}}};
}

void LabCollector::beginResync() {
    resyncing_ = true;
    // The devices themselves stay, so republished ones compare equal and are not reported as
    // arrivals.
    for (auto &[name, station] : stations_)
        station.seenSinceResync.clear();
}

std::vector<LabChange> LabCollector::endResync() {
    std::vector<LabChange> changes;
    if (!resyncing_)
        return changes;
    resyncing_ = false;
    for (auto &[name, station] : stations_) {
        for (auto device = station.devices.begin(); device != station.devices.end();) {
            if (station.seenSinceResync.count(device->first) != 0) {
                ++device;
                continue;
            }
            // The change copies the key before erase destroys it; erase then gives the next
            // device.
            changes.push_back({LabChange::Kind::Removal, name, device->first, {}});
            device = station.devices.erase(device);
        }
        station.seenSinceResync.clear();
    }
    return changes;
}

const char *stateText(const StationView &station) {
    if (!station.statusSeen)
        return "unknown";
    return station.status.online ? "online" : "offline";
}

} // namespace kxsys::lab
