// The lab as the broker's messages describe it: each station's state and its present devices.
// Taking a message answers what changed, which the watch prints; a new connection's retained set
// is taken between beginResync and endResync, which answers the devices that left meanwhile.
#pragma once

#include "lab/LabMessage.h"

#include <map>
#include <string>
#include <vector>

namespace kxsys::lab {

struct LabChange {
    enum class Kind { Online, Offline, Arrival, Removal };
    Kind kind;
    std::string station;
    std::string item;   // Arrival, Removal
    InventoryLine line; // Arrival
};

struct StationView {
    bool statusSeen = false;
    StationStatus status;
    std::map<std::string, InventoryLine> devices; // item -> its line; only devices meeting the conditions
    std::map<std::string, bool> seenSinceResync;   // item -> seen again
};

class LabCollector {
public:
    std::vector<LabChange> take(const LabMessage &message);

    void beginResync();
    std::vector<LabChange> endResync();

    const std::map<std::string, StationView> &stations() const { return stations_; }

private:
    std::vector<LabChange> takeStatus(const LabMessage &message);
    std::vector<LabChange> takeDevice(const LabMessage &message);
    std::vector<LabChange> takeCleared(const LabMessage &message);

    std::map<std::string, StationView> stations_;
    bool resyncing_ = false;
};

// "online", "offline", or "unknown" for a station whose status was never seen.
const char *stateText(const StationView &station);

} // namespace kxsys::lab
