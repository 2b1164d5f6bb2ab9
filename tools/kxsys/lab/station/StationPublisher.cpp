#include "lab/station/StationPublisher.h"

#include "lab/codec/LabTopics.h"

namespace kxsys::lab {

StationPublisher::StationPublisher(std::string root, std::string station, ExpertIdentity expert)
    : root_(std::move(root)), station_(std::move(station)), expert_(std::move(expert)) {}

void StationPublisher::setPresent(const std::vector<DeviceRecord> &devices, const std::string &since) {
    present_.clear();
    for (const DeviceRecord &device : devices)
        present_[device.item] = devicePayload(device, station_, since);
}

Outgoing StationPublisher::statusMessage() const {
    return {statusTopic(root_, station_), onlineStatus(onlineSince_, expert_, present_.size()), true};
}

std::vector<Outgoing> StationPublisher::connected(const std::string &time) {
    connected_ = true;
    readingRetained_ = true;
    retained_.clear();
    onlineSince_ = time;
    std::vector<Outgoing> out{statusMessage()};
    for (const auto &[item, payload] : present_)
        out.push_back({deviceTopic(root_, station_, item), payload, true});
    return out;
}

void StationPublisher::disconnected() {
    connected_ = false;
    readingRetained_ = false;
    retained_.clear();
}

void StationPublisher::retainedDeviceSeen(const std::string &item) {
    if (readingRetained_)
        retained_.insert(item);
}

std::vector<Outgoing> StationPublisher::retainedSetComplete() {
    std::vector<Outgoing> out;
    if (!readingRetained_)
        return out;
    readingRetained_ = false;
    for (const std::string &item : retained_)
        if (present_.count(item) == 0)
            out.push_back({deviceTopic(root_, station_, item), std::string(), true});
    retained_.clear();
    return out;
}

std::vector<Outgoing> StationPublisher::arrival(const DeviceRecord &device, const std::string &time) {
    std::string payload = devicePayload(device, station_, time);
    std::vector<Outgoing> out;
    if (connected_) {
        out.push_back({deviceTopic(root_, station_, device.item), payload, true});
        out.push_back({eventsTopic(root_, station_), eventPayload(ChangeKind::Arrival, device.item, time), false});
    }
    const bool added = present_.count(device.item) == 0;
    present_[device.item] = std::move(payload);
    if (connected_ && added)
        out.push_back(statusMessage());
    return out;
}

std::vector<Outgoing> StationPublisher::removal(const std::string &item, const std::string &time) {
    std::vector<Outgoing> out;
    if (present_.erase(item) == 0)
        return out; // never published: a device the conditions left out
    if (connected_) {
        out.push_back({deviceTopic(root_, station_, item), std::string(), true});
        out.push_back({eventsTopic(root_, station_), eventPayload(ChangeKind::Removal, item, time), false});
        out.push_back(statusMessage());
    }
    return out;
}

Outgoing StationPublisher::stopping(const std::string &time) const {
    return {statusTopic(root_, station_), offlineStatus(time), true};
}

Outgoing StationPublisher::will() const { return {statusTopic(root_, station_), willStatus(), true}; }

} // namespace kxsys::lab
