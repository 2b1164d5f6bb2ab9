// The lab as its outlets read it: every station, its state and every device it published.
#pragma once

#include "lab/codec/LabDevice.h"

#include <map>
#include <optional>
#include <string>

namespace kxsys::lab {

enum class StationState { Unknown, Online, Offline };

struct LabStation {
    std::string name;
    StationState state = StationState::Unknown;
    std::optional<std::string> since;   // the station's own time of its state; nullopt: offline by its will
    bool lost = false;                  // offline because its connection died (its will), not stopped
    std::string expertName;
    std::string expertVersion;
    std::map<std::string, LabDevice> devices; // item -> device; the last known while offline
    std::string session;                      // the connection its status names; "" when it names none
    std::optional<size_t> sessionDevices;     // how many devices that session has, when the status says
    size_t sessionDevicesHeld = 0;            // how many of `devices` are of that session
    bool statusSeen = false;                  // a status of the station arrived
    bool countAwaited = false;                // its status is a will, which counts no devices, and
                                              // its session record (the count) has not come
    std::string instance;                     // the run of `kxsys publish` its status names; "" when none
    std::string instanceLatest;               // the latest `since` of that run's statuses
};

// Whether every device the station's status counts has arrived: a station whose status names no
// session or count (an older kxsys) is whole once its status is there; one whose status is its
// will counts by its last connection's session record.
inline bool isWhole(const LabStation &station) {
    if (!station.statusSeen || station.countAwaited)
        return false;
    if (station.session.empty() || !station.sessionDevices)
        return true;
    return station.sessionDevicesHeld >= *station.sessionDevices;
}

struct LabChange {
    enum class Kind { StationOnline, StationOffline, Arrival, Removal, Changed };
    Kind kind;
    std::string station;
    std::string item;                   // Arrival, Removal, Changed
    const LabDevice *device = nullptr;  // Arrival, Changed: the device now; Removal: as it was. Valid during the call only.
    std::string time;                   // the station's own time for the change when its message told one, else ""
    const LabDevice *before = nullptr;  // Changed: the device as it was. Valid during the call only.
};

// What outlets read. Holds EVERY device of every station (no --where filtering: filtering is an outlet's).
class LabModel {
public:
    virtual ~LabModel() = default;
    virtual const std::string &root() const = 0;                          // the topic root, e.g. "zuvornsys"
    virtual const std::map<std::string, LabStation> &stations() const = 0; // by station name
};

} // namespace kxsys::lab
