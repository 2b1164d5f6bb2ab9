// The lab model itself: what the broker's messages say, station by station. Taking a message
// tells the changes it made; a reconnection's retained set is taken between beginResync and
// endResync, which tells the removal of every device that left meanwhile.
#pragma once

#include "lab/codec/LabMessage.h"
#include "lab/model/LabModel.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace kxsys::lab {

class LabState final : public LabModel {
public:
    // Called for each change while the model holds it: the change's devices are valid during the call.
    using ChangeSink = std::function<void(const LabChange &change)>;

    explicit LabState(std::string root) : root_(std::move(root)) {}

    const std::string &root() const override { return root_; }
    const std::map<std::string, LabStation> &stations() const override { return stations_; }

    // tell may be null: the changes are then made and told to no one (a first retained set).
    void take(LabMessage &&message, const ChangeSink *tell);

    void beginResync();
    void endResync(const ChangeSink &tell);

private:
    LabStation &station(const std::string &name);
    void takeStatus(const LabMessage &message, const ChangeSink *tell);
    void takeDevice(LabMessage &&message, const ChangeSink *tell);
    void takeCleared(const LabMessage &message, const ChangeSink *tell);

    std::string root_;
    std::map<std::string, LabStation> stations_;
    bool resyncing_ = false;
    std::map<std::string, std::set<std::string>> seenSinceResync_; // station -> items seen again
};

// "online", "offline", or "unknown" for a station whose status was never seen.
const char *stateText(StationState state);

} // namespace kxsys::lab
