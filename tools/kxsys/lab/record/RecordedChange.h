// What the recorder queues for its writer: a change of the lab as the outlet saw it, or the whole
// lab to reconcile with, copied out of the model (which only the lab's thread may read).
#pragma once

#include "lab/model/LabModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kxsys::lab::record {

struct StationSnapshot {
    std::string name;
    StationState state = StationState::Unknown;
    std::optional<std::string> since;
    std::vector<LabDevice> devices;
};

struct LabSnapshot {
    std::vector<StationSnapshot> stations;
};

struct RecordedChange {
    enum class Kind {
        Whole,          // reconcile with `lab`; what changed since `windowAfter` happened in a window
        ConnectionLost, // changes may be missed from `seen` on
        StationOnline,
        StationOffline,
        Arrival,
        Removal,
        Changed,
    };
    Kind kind = Kind::Whole;
    std::string station, item;
    LabDevice device;               // Arrival, Changed: as it is now; Removal: as it was
    std::string told;               // the station's own time of the change, "" when not told
    int64_t seen = 0;               // the recorder's clock when it saw it
    std::optional<int64_t> windowAfter; // Whole: the window's start (nullopt: since the last recorder ran);
                                        // Removal: when the station last went offline
    std::shared_ptr<const LabSnapshot> lab; // Whole
};

LabSnapshot snapshotOf(const LabModel &lab);

} // namespace kxsys::lab::record
