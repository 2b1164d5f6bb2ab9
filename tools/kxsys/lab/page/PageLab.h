// The page's own copy of the lab, kept by the outlet's calls and read by the server's threads
// (under the feed's lock): the lab model itself changes on its own thread without one.
#pragma once

#include "lab/model/LabModel.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kxsys::lab::page {

struct LabCounts {
    size_t online = 0, offline = 0, unknown = 0, devices = 0;
};

class PageLab {
public:
    void replace(const LabModel &lab);
    void apply(const LabChange &change, const LabModel &lab);

    // `kxsys lab --json`'s form: one object per device (station, state, the inventory's columns),
    // a station without a device one object with null columns.
    std::string labJson() const;
    // What the page draws, compactly: {"root", "sequence", "stations": [{"name", "state", "since",
    // "lost", "expert_name", "expert_version", "devices": [[the 10 columns..., since]]}]}.
    // `sizeHint`: the size of the last one, to reserve.
    std::string stationsJson(std::uint64_t sequence, size_t sizeHint = 0) const;
    // {"station", "item", "since", "line": {columns}, "properties": {...}}; nullopt: no such device.
    std::optional<std::string> deviceJson(const std::string &station, const std::string &item) const;
    LabCounts counts() const;

private:
    void copyStationState(const LabStation &from, LabStation &to) const;

    std::string root_;
    std::map<std::string, LabStation> stations_;
};

const char *stateName(StationState state);
// The columns' JSON keys, in LabDeviceLine's order.
extern const char *const kDeviceColumnNames[kLabDeviceColumns];

} // namespace kxsys::lab::page
