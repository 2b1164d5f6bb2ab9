#include "lab/record/RecordedChange.h"

namespace kxsys::lab::record {

LabSnapshot snapshotOf(const LabModel &lab) {
    LabSnapshot snapshot;
    snapshot.stations.reserve(lab.stations().size());
    for (const auto &[name, station] : lab.stations()) {
        StationSnapshot copy{name, station.state, station.since, {}};
        copy.devices.reserve(station.devices.size());
        for (const auto &[item, device] : station.devices)
            copy.devices.push_back(device);
        snapshot.stations.push_back(std::move(copy));
    }
    return snapshot;
}

} // namespace kxsys::lab::record
