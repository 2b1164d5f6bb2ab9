// One station's publishing, as a state machine without a network: it is told what happens (a
// connection made or lost, a device arriving or leaving, the broker's retained set of the
// station's own devices read to its end) and answers the messages to send, in order.
//
// On every connection: the status online, then every present device; once the station's own
// retained device topics have been read, those of devices no longer present are cleared. While
// disconnected, changes only update the state: the next connection publishes the state.
#pragma once

#include "lab/codec/StationMessages.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kxsys::lab {

struct Outgoing {
    std::string topic;
    std::string payload; // empty with retain: deletes the retained message
    bool retain = true;
};

class StationPublisher {
public:
    StationPublisher(std::string root, std::string station, ExpertIdentity expert);

    // The devices present at the start, seen at time since.
    void setPresent(const std::vector<DeviceRecord> &devices, const std::string &since);

    std::vector<Outgoing> connected(const std::string &time);
    void disconnected();
    // A retained device topic of this station that the broker holds, read after connecting.
    void retainedDeviceSeen(const std::string &item);
    // The broker's retained set has been read to its end: clear what is no longer present.
    std::vector<Outgoing> retainedSetComplete();

    std::vector<Outgoing> arrival(const DeviceRecord &device, const std::string &time);
    std::vector<Outgoing> removal(const std::string &item, const std::string &time);

    Outgoing stopping(const std::string &time) const;
    Outgoing will() const;

    size_t presentCount() const { return present_.size(); }
    bool isConnected() const { return connected_; }

private:
    Outgoing statusMessage() const;

    std::string root_;
    std::string station_;
    ExpertIdentity expert_;
    std::map<std::string, std::string> present_; // item -> its device message
    bool connected_ = false;
    bool readingRetained_ = false;
    std::string onlineSince_;
    std::set<std::string> retained_; // this station's device topics the broker held at connect
};

} // namespace kxsys::lab
