// The lab model itself: what the broker's messages say, station by station. Taking a message
// tells the changes it made.
//
// A station's status names its session (its present connection) and how many devices that
// session has; each device message names its session. A station is whole once its status and
// every device of that session have arrived, whatever order the broker delivered them in; its
// devices of any other session are then stale and leave the model. A device message of another
// session than the status names is never shown: it is kept aside until a status names its
// session (a newer connection's devices may come before its status). A station's will names no
// session and no count: they are then its session record's, the online status of its last
// connection, which the will does not replace. The lab is whole when every station it knows is.
//
// A reconnection's retained set is taken between beginResync and endResync: the messages that
// say nothing new tell nothing; a station of an older kxsys (no session) loses at the end the
// devices that did not come again.
#pragma once

#include "lab/codec/LabMessage.h"
#include "lab/model/LabModel.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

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

    // Some station's status arrived, and every station known is whole.
    bool whole() const;
    bool anyStatus() const { return statuses_ != 0; }
    // The stations that are not whole, by name.
    std::vector<const LabStation *> shortStations() const;

    // The retained set ends short: every device of another session than its station's status
    // names leaves the model, told to no one (nothing was told of them).
    void dropStale();

    void beginResync();
    // Every station whose status was there before the reconnection sent it again, and each is whole.
    bool resyncWhole() const;
    void endResync(const ChangeSink &tell);

private:
    LabStation &station(const std::string &name);
    void takeStatus(const LabMessage &message, const ChangeSink *tell);
    void takeSessionRecord(const LabMessage &message, const ChangeSink *tell);
    void useSession(LabStation &station, const StationStatus &status);
    void takeDevice(LabMessage &&message, const ChangeSink *tell);
    void takeCleared(const LabMessage &message, const ChangeSink *tell);
    void dropStaleWhenWhole(LabStation &station, const ChangeSink *tell);
    void dropStaleOf(LabStation &station, const ChangeSink *tell);
    void takeKeptAside(LabStation &station, const ChangeSink *tell);

    std::string root_;
    std::map<std::string, LabStation> stations_;
    size_t statuses_ = 0; // stations whose status arrived
    std::map<std::string, StationStatus> sessionRecords_; // station -> its session record
    // station -> item -> a device message of another session than the station's status names
    std::map<std::string, std::map<std::string, LabDevice>> otherSessions_;
    bool resyncing_ = false;
    std::set<std::string> statusBeforeResync_;
    std::set<std::string> statusSinceResync_;
    std::map<std::string, std::set<std::string>> seenSinceResync_; // station -> items seen again
};

// "online", "offline", or "unknown" for a station whose status was never seen.
const char *stateText(StationState state);

} // namespace kxsys::lab
