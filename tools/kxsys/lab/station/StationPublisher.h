// One station's publishing, as a state machine without a network: it is told what happens (a
// connection made or lost, a device arriving or leaving, a message on one of the station's own
// topics) and answers the messages to send, in order.
//
// On every connection: a new session, the status online with that session's device count (and
// the same as the session record, which the will does not replace), then every present device
// of the session. The station reads its own topics while connected: a
// device message of another session is answered at once (republished when present, cleared when
// not), and a status that says anything but this run's own is answered by the status again,
// unless another publisher of the station is online (then the one that started later yields, or
// the one another took over with --replace). While disconnected, changes only update the state:
// the next connection publishes the state.
#pragma once

#include "lab/codec/LabMessage.h"
#include "lab/codec/StationMessages.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kxsys::lab {

struct Outgoing {
    std::string topic;
    std::string payload; // empty with retain: deletes the retained message
    bool retain = true;
};

// What the station does about a message on its own topics.
struct OwnTopicReaction {
    enum class Stop { No, Replaced, Yielded };
    std::vector<Outgoing> out;
    std::string note;     // one line to tell, or ""
    Stop stop = Stop::No; // the run ends (without its offline status: the station is another's now)
};

class StationPublisher {
public:
    // publisher: this run's identity; its session is set on each connection.
    StationPublisher(std::string root, std::string station, ExpertIdentity expert, PublisherIdentity publisher);

    // The devices present at the start, seen at time since.
    void setPresent(const std::vector<DeviceRecord> &devices, const std::string &since);

    // Before anything is published: the station's status as the broker held it. A refusal (one
    // line) when another run publishes the station and this one may not take over.
    std::optional<std::string> refusalFor(const std::optional<StationStatus> &found, bool replace);

    std::vector<Outgoing> connected(const std::string &time, const std::string &session);
    void disconnected();
    // A message on one of this station's topics, read back (the broker's retained copy or a live one).
    OwnTopicReaction seen(const LabMessage &message);

    std::vector<Outgoing> arrival(const DeviceRecord &device, const std::string &time);
    std::vector<Outgoing> removal(const std::string &item, const std::string &time);

    Outgoing stopping(const std::string &time) const;
    Outgoing will() const;

    size_t presentCount() const { return present_.size(); }
    bool isConnected() const { return connected_; }
    const PublisherIdentity &identity() const { return publisher_; }

private:
    struct Present {
        DeviceRecord device;
        std::string since;
    };
    std::vector<Outgoing> statusMessages() const;
    void appendStatus(std::vector<Outgoing> &out) const;
    Outgoing deviceMessage(const Present &present) const;
    OwnTopicReaction seenStatus(const LabMessage &message);
    OwnTopicReaction seenSession(const LabMessage &message) const;
    OwnTopicReaction seenDevice(const LabMessage &message);
    bool startedBefore(const StationStatus &other) const;

    std::string root_;
    std::string station_;
    ExpertIdentity expert_;
    PublisherIdentity publisher_;
    std::map<std::string, Present> present_; // item -> the device and when it arrived
    bool connected_ = false;
    std::string onlineSince_;
};

// How a status names the run that wrote it, for a line: "host H (since T)".
std::string publisherText(const StationStatus &status);

} // namespace kxsys::lab
