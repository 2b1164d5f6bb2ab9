/*
 * Decides what a station sends to the broker and when it gives way to another publisher, handing
 * messages back to the caller instead of sending them. The caller fills the device map and settles
 * a takeover through refusalFor before the first connected call, which stores the session that
 * messages read back are later compared with. Arrivals, removals and reactions then work on that
 * same map and identity. A reaction that stops the run carries a note and no messages.
 */
#include "lab/station/StationPublisher.h"

#include "lab/codec/LabTopics.h"

namespace kxsys::lab {

StationPublisher::StationPublisher(std::string root, std::string station, ExpertIdentity expert,
                                   PublisherIdentity publisher)
    : root_(std::move(root)), station_(std::move(station)), expert_(std::move(expert)),
      publisher_(std::move(publisher)) {}

// Replaces the whole map, and an item listed twice keeps its last record. Nothing is sent from
// here: the devices reach the broker with the next connected call.
void StationPublisher::setPresent(const std::vector<DeviceRecord> &devices, const std::string &since) {
    present_.clear();
    for (const DeviceRecord &device : devices)
        present_[device.item] = Present{device, since};
}

std::string publisherText(const StationStatus &status) {
    // A station's texts are bounded here: a status is anyone's writing.
    const auto bounded = [](const std::string &text) {
        // Keeps at most 64 bytes and turns each one outside printable ASCII into a question mark,
        // so a newline cannot split the note, and a two-byte UTF-8 letter becomes two marks.
        std::string out;
        for (char c : text.substr(0, 64))
            out += (c >= 0x20 && c < 0x7f) ? c : '?';
        return out;
    };
    std::string text = status.host.empty() ? std::string("another publisher") : "host " + bounded(status.host);
    if (status.since)
        text += " (online since " + bounded(*status.since) + ")";
    return text;
}

std::optional<std::string> StationPublisher::refusalFor(const std::optional<StationStatus> &found, bool replace) {
    if (!found || !found->online || found->instance == publisher_.instance)
        return std::nullopt;
    if (replace) {
        // The other run stops when it finds its own instance in our status, so this has to be
        // stored before connected builds the first one.
        publisher_.replaces = found->instance;
        return std::nullopt;
    }
    return station_ + " is already published by " + publisherText(*found) +
           "; stop that one, or take the station over with --replace";
}

// The status, and the same as the session record, which the will does not replace: a lab that
// finds the station dead still learns how many devices its last connection had.
std::vector<Outgoing> StationPublisher::statusMessages() const {
    const std::string status = onlineStatus(onlineSince_, expert_, present_.size(), publisher_);
    // The session record must stay last: seenSession sends only the back of this list.
    return {{statusTopic(root_, station_), status, true}, {sessionTopic(root_, station_), status, true}};
}

void StationPublisher::appendStatus(std::vector<Outgoing> &out) const {
    for (Outgoing &message : statusMessages())
        out.push_back(std::move(message));
}

Outgoing StationPublisher::deviceMessage(const Present &present) const {
    return {deviceTopic(root_, station_, present.device.item),
            devicePayload(present.device, station_, present.since, publisher_.session), true};
}

std::vector<Outgoing> StationPublisher::connected(const std::string &time, const std::string &session) {
    connected_ = true;
    // Time and session are stored before the messages are built from them; with the old session,
    // the copies read back would no longer tell this connection from the one before.
    onlineSince_ = time;
    publisher_.session = session;
    std::vector<Outgoing> out = statusMessages();
    for (const auto &[item, present] : present_)
        out.push_back(deviceMessage(present));
    return out;
}

void StationPublisher::disconnected() { connected_ = false; }

OwnTopicReaction StationPublisher::seen(const LabMessage &message) {
    if (!connected_ || message.station != station_)
        return {};
    switch (message.kind) {
    case LabMessage::Kind::Status: return seenStatus(message);
    case LabMessage::Kind::Session: return seenSession(message);
    case LabMessage::Kind::Device:
    case LabMessage::Kind::DeviceCleared: return seenDevice(message);
    case LabMessage::Kind::Junk:
    case LabMessage::Kind::Other: break;
    }
    return {};
}

// A strict order with the instance as tie-break, so two runs that compare each other get opposite
// answers and only one yields. With equal start times, instance a1 stays and b2 stops.
bool StationPublisher::startedBefore(const StationStatus &other) const {
    if (publisher_.started != other.started)
        return publisher_.started < other.started; // ISO 8601 UTC texts order as times
    return publisher_.instance < other.instance;
}

OwnTopicReaction StationPublisher::seenStatus(const LabMessage &message) {
    const StationStatus &status = message.status;
    const bool ours = status.instance == publisher_.instance;
    if (ours && status.online && status.session == publisher_.session)
        return {}; // our own
    OwnTopicReaction reaction;
    if (!ours && status.online) {
        // Checked before the start times, because a run that is taken over must stop even though
        // it started first.
        if (status.replaces == publisher_.instance) {
            reaction.stop = OwnTopicReaction::Stop::Replaced;
            reaction.note = station_ + " was taken over by " + publisherText(status) + "; stopping";
            return reaction;
        }
        // The run we took over may have started earlier and would win the comparison below, so it
        // is left out of it and just answered with our status.
        if (status.instance != publisher_.replaces) {
            if (!startedBefore(status)) {
                reaction.stop = OwnTopicReaction::Stop::Yielded;
                reaction.note = station_ + " is also published by " + publisherText(status) +
                                ", which started first; stopping";
                return reaction;
            }
            reaction.note = station_ + " is also published by " + publisherText(status) +
                            ", which started later and stops";
        }
    }
    // A stale will, an older connection's status, a deleted one or a second writer: ours again.
    appendStatus(reaction.out);
    return reaction;
}

// Another connection's record (an older one's, or a second writer's, whose status decides who
// stops): ours again.
OwnTopicReaction StationPublisher::seenSession(const LabMessage &message) const {
    OwnTopicReaction reaction;
    if (message.status.instance == publisher_.instance && message.status.session == publisher_.session)
        return reaction; // our own
    reaction.out.push_back(statusMessages().back());
    return reaction;
}

OwnTopicReaction StationPublisher::seenDevice(const LabMessage &message) {
    OwnTopicReaction reaction;
    const auto present = present_.find(message.item);
    // A copy this run wrote in an earlier session counts as foreign too and is replaced. A cleared
    // message is not compared by session: it brings a present device back, and for an absent one
    // nothing is sent, so the echo of our own removal ends here.
    if (message.kind == LabMessage::Kind::Device && message.device.session == publisher_.session)
        return reaction; // our own
    if (present != present_.end())
        reaction.out.push_back(deviceMessage(present->second));
    else if (message.kind == LabMessage::Kind::Device)
        reaction.out.push_back({deviceTopic(root_, station_, message.item), std::string(), true});
    return reaction;
}

std::vector<Outgoing> StationPublisher::arrival(const DeviceRecord &device, const std::string &time) {
    // Looked up before the assignment below inserts the item. An item already present gets a new
    // message and event but no new status, as the count has not changed.
    const bool added = present_.count(device.item) == 0;
    const Present &present = present_[device.item] = Present{device, time};
    std::vector<Outgoing> out;
    if (!connected_)
        return out;
    out.push_back(deviceMessage(present));
    out.push_back({eventsTopic(root_, station_), eventPayload(ChangeKind::Arrival, device.item, time), false});
    if (added)
        appendStatus(out);
    return out;
}

std::vector<Outgoing> StationPublisher::removal(const std::string &item, const std::string &time) {
    std::vector<Outgoing> out;
    if (present_.erase(item) == 0)
        return out; // never published: a device the conditions left out
    if (connected_) {
        out.push_back({deviceTopic(root_, station_, item), std::string(), true});
        out.push_back({eventsTopic(root_, station_), eventPayload(ChangeKind::Removal, item, time), false});
        // The item is already erased, so the status carries the lowered count: after one of three
        // devices leaves, it says two.
        appendStatus(out);
    }
    return out;
}

// Only the status topic goes offline; the session record keeps the last online status.
Outgoing StationPublisher::stopping(const std::string &time) const {
    return {statusTopic(root_, station_), offlineStatus(time, present_.size(), publisher_), true};
}

Outgoing StationPublisher::will() const { return {statusTopic(root_, station_), willStatus(publisher_), true}; }

} // namespace kxsys::lab
