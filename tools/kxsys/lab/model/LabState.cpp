/*
 * Applies one message at a time to the station it names and passes each resulting change to the
 * sink, if there is one. A status or a session record sets the session and the device count a
 * station is measured by, and device messages then raise the number held until it reaches that
 * count. Every path that may complete a station ends by dropping its stale devices, so wholeness
 * rests on sessionDevicesHeld being right. There is no locking here: the caller must keep calls
 * from overlapping.
 */
#include "lab/model/LabState.h"

namespace kxsys::lab {

LabStation &LabState::station(const std::string &name) {
    // The first mention of a station creates it, even by a device message. Until its status comes
    // it is not whole, and so neither is the lab.
    LabStation &station = stations_[name];
    if (station.name.empty())
        station.name = name;
    return station;
}

void LabState::take(LabMessage &&message, const ChangeSink *tell) {
    switch (message.kind) {
    case LabMessage::Kind::Status: takeStatus(message, tell); break;
    case LabMessage::Kind::Session: takeSessionRecord(message, tell); break;
    case LabMessage::Kind::Device: takeDevice(std::move(message), tell); break;
    case LabMessage::Kind::DeviceCleared: takeCleared(message, tell); break;
    case LabMessage::Kind::Junk:
    case LabMessage::Kind::Other: break;
    }
}

namespace {

bool ofSession(const LabDevice &device, const LabStation &station) { return device.session == station.session; }

// A status (or session record) of an earlier connection of the run that wrote the latest one,
// come late: a client library sends again, on its next connection, what the last one left
// unacknowledged. One run's times are texts of one form, ISO 8601 UTC, which order as the times do.
bool isLateCopy(const StationStatus &status, const std::string &instance, const std::string &latestSince) {
    // With a latest time of 10:00:05Z, a status of the same run saying 10:00:03Z is late, while
    // one saying 10:00:05Z again is taken. A will has no time and is never late.
    return !status.instance.empty() && status.instance == instance && status.since && *status.since < latestSince;
}

} // namespace

void LabState::takeStatus(const LabMessage &message, const ChangeSink *tell) {
    LabStation &station = this->station(message.station);
    if (isLateCopy(message.status, station.instance, station.instanceLatest))
        return;
    // Times are compared within one run only, so a new run starts with no latest time.
    if (message.status.instance != station.instance) {
        station.instance = message.status.instance;
        station.instanceLatest.clear();
    }
    // A will leaves the latest time as it is, so an older online status that comes after it is
    // still recognised as late.
    if (message.status.since && *message.status.since > station.instanceLatest)
        station.instanceLatest = *message.status.since;
    const StationState state = message.status.online ? StationState::Online : StationState::Offline;
    // Compared before the state is overwritten. Unknown differs from both other states, so a
    // station's first status is always a change.
    const bool changed = station.state != state;
    station.state = state;
    station.since = message.status.since;
    station.lost = !message.status.online && !message.status.since;
    station.expertName = message.status.expertName;
    station.expertVersion = message.status.expertVersion;
    // Counts stations, not messages: a repeated status must not count twice.
    if (!station.statusSeen)
        ++statuses_;
    station.statusSeen = true;
    if (resyncing_)
        statusSinceResync_.insert(message.station);
    // A will names no session: the devices are still the last connection's, and that
    // connection's session record counts them.
    station.countAwaited = false;
    if (!message.status.session.empty()) {
        useSession(station, message.status);
    } else if (!message.status.instance.empty()) {
        // The record counts only if it is of the run that the will names. Otherwise the station
        // stays short until takeSessionRecord gets the right one.
        const auto record = sessionRecords_.find(message.station);
        station.countAwaited = record == sessionRecords_.end() || record->second.instance != message.status.instance;
        if (!station.countAwaited)
            useSession(station, record->second);
    }
    // Told before the devices below, so that an outlet hears of the station's new state ahead of
    // the arrivals and removals that follow from it.
    if (changed && tell)
        (*tell)({state == StationState::Online ? LabChange::Kind::StationOnline : LabChange::Kind::StationOffline,
                 message.station, {}, nullptr, message.status.since.value_or(std::string())});
    takeKeptAside(station, tell);
    dropStaleWhenWhole(station, tell);
}

// Devices taken before any status are in the model but not counted. With three devices of session
// "b" held, a status naming "b" raises the count from 0 to 3 here, and the station is whole at
// once if it has three.
void LabState::useSession(LabStation &station, const StationStatus &status) {
    if (status.session != station.session) {
        station.session = status.session;
        station.sessionDevicesHeld = 0;
        for (const auto &[item, device] : station.devices)
            station.sessionDevicesHeld += ofSession(device, station) ? 1 : 0;
    }
    station.sessionDevices = status.devices;
}

// Kept for the station's will; of use at once to a station whose status is that run's will.
void LabState::takeSessionRecord(const LabMessage &message, const ChangeSink *tell) {
    StationStatus &kept = sessionRecords_[message.station];
    if (isLateCopy(message.status, kept.instance, kept.since.value_or(std::string())))
        return;
    kept = message.status;
    // Looked up without creating it: a record alone must not add a station, which would keep the
    // lab from being whole until a status came.
    const auto found = stations_.find(message.station);
    if (found == stations_.end() || !found->second.countAwaited || found->second.instance != kept.instance)
        return;
    LabStation &station = found->second;
    station.countAwaited = false;
    useSession(station, kept);
    takeKeptAside(station, tell);
    dropStaleWhenWhole(station, tell);
}

void LabState::takeDevice(LabMessage &&message, const ChangeSink *tell) {
    LabStation &station = this->station(message.station);
    LabDevice &now = message.device;
    // Both session tests are made now, because the device is moved from and the held one
    // overwritten further down. While the station has no session, a device of any session goes
    // straight into the model.
    const bool current = ofSession(now, station);
    const auto known = station.devices.find(message.item);
    const bool heldCurrent = known != station.devices.end() && ofSession(known->second, station);
    if (!station.session.empty() && !current) {
        // Of another session than the status names: left behind by an older connection, or of a
        // newer one whose status has not come yet. Never shown; kept aside for that status.
        if (!now.session.empty())
            otherSessions_[message.station][message.item] = std::move(now);
        return;
    }
    if (resyncing_)
        seenSinceResync_[message.station].insert(message.item);
    if (known == station.devices.end()) {
        const LabDevice &kept = station.devices.emplace(message.item, std::move(now)).first->second;
        station.sessionDevicesHeld += current ? 1 : 0;
        if (tell)
            (*tell)({LabChange::Kind::Arrival, message.station, message.item, &kept, kept.since});
        dropStaleWhenWhole(station, tell);
        return;
    }
    LabDevice &held = known->second;
    // The count follows the replacement: +1 when the current session republishes a device held
    // from an older one, 0 when both are current. A step of -1 is sound although the count is
    // unsigned, since the sum wraps round to one less.
    station.sessionDevicesHeld += (current ? 1 : 0) - (heldCurrent ? 1 : 0);
    if (held.line == now.line && held.properties == now.properties && held.since == now.since) {
        held.session = std::move(now.session); // republished by a new connection: nothing new
        dropStaleWhenWhole(station, tell);
        return;
    }
    // The old device is moved to a local, so that the change can point at both versions during the
    // call.
    LabDevice before = std::move(held);
    held = std::move(now);
    if (tell)
        (*tell)({LabChange::Kind::Changed, message.station, message.item, &held, held.since, &before});
    dropStaleWhenWhole(station, tell);
}

// The devices of the session the status now names that came before it; those of any other
// session are stale now.
void LabState::takeKeptAside(LabStation &station, const ChangeSink *tell) {
    const auto aside = otherSessions_.find(station.name);
    if (aside == otherSessions_.end())
        return;
    // The whole entry is taken out, so the devices of other sessions, skipped below, are discarded
    // with the local map.
    std::map<std::string, LabDevice> devices = std::move(aside->second);
    otherSessions_.erase(aside);
    for (auto &[item, device] : devices) {
        if (device.session != station.session)
            continue;
        // Sent through takeDevice like a fresh message, so that it is counted and told in the same
        // way.
        LabMessage message;
        message.kind = LabMessage::Kind::Device;
        message.station = station.name;
        message.item = item;
        message.device = std::move(device);
        takeDevice(std::move(message), tell);
    }
}

void LabState::takeCleared(const LabMessage &message, const ChangeSink *tell) {
    // Also removed from those kept aside, or a later status naming that session would bring the
    // cleared device back.
    if (const auto aside = otherSessions_.find(message.station); aside != otherSessions_.end())
        aside->second.erase(message.item);
    const auto station = stations_.find(message.station);
    if (station == stations_.end())
        return;
    const auto known = station->second.devices.find(message.item);
    if (known == station->second.devices.end())
        return;
    // Counted down before the move below, which may empty the session text that the test reads. A
    // station with a count of 5 then holds 4 and is short until another device or a lower count
    // comes.
    station->second.sessionDevicesHeld -= ofSession(known->second, station->second) ? 1 : 0;
    const LabDevice gone = std::move(known->second);
    station->second.devices.erase(known);
    if (tell)
        (*tell)({LabChange::Kind::Removal, message.station, message.item, &gone, {}});
}

// Until the station is whole its old devices stay, so one that the new session publishes again is
// told as a change or not at all, rather than as a removal and an arrival.
void LabState::dropStaleWhenWhole(LabStation &station, const ChangeSink *tell) {
    if (isWhole(station))
        dropStaleOf(station, tell);
}

void LabState::dropStale() {
    for (auto &[name, station] : stations_)
        dropStaleOf(station, nullptr);
}

void LabState::dropStaleOf(LabStation &station, const ChangeSink *tell) {
    // When every device held is of the session there is nothing to drop. This spares a walk
    // through all devices on each message.
    if (station.session.empty() || station.devices.size() == station.sessionDevicesHeld)
        return;
    for (auto device = station.devices.begin(); device != station.devices.end();) {
        if (ofSession(device->second, station)) {
            ++device;
            continue;
        }
        // Moved out before the erase, which destroys the map's key and device, so the sink still
        // gets a valid item and pointer.
        const LabDevice gone = std::move(device->second);
        device = station.devices.erase(device);
        if (tell)
            (*tell)({LabChange::Kind::Removal, station.name, gone.item, &gone, {}});
    }
}

bool LabState::whole() const {
    // Without this, a lab with no stations would pass the loop below and be whole before anything
    // came.
    if (statuses_ == 0)
        return false;
    for (const auto &[name, station] : stations_)
        if (!isWhole(station))
            return false;
    return true;
}

// The pointers lead into the map, whose elements keep their place when others are added.
std::vector<const LabStation *> LabState::shortStations() const {
    std::vector<const LabStation *> found;
    for (const auto &[name, station] : stations_)
        if (!isWhole(station))
            found.push_back(&station);
    return found;
}

// The model itself is kept. Starting again during an unfinished resync forgets what was seen so
// far, so the next retained set is judged alone.
void LabState::beginResync() {
    resyncing_ = true;
    seenSinceResync_.clear();
    statusSinceResync_.clear();
    statusBeforeResync_.clear();
    for (const auto &[name, station] : stations_)
        if (station.statusSeen)
            statusBeforeResync_.insert(name);
}

bool LabState::resyncWhole() const {
    if (!resyncing_)
        return true;
    for (const std::string &name : statusBeforeResync_)
        if (statusSinceResync_.count(name) == 0)
            return false;
    // Includes stations that are new since the reconnection. The lookup cannot fail, as takeStatus
    // creates the station before it notes the name.
    for (const std::string &name : statusSinceResync_)
        if (!isWhole(stations_.at(name)))
            return false;
    return true;
}

// A station whose status did not come again is left as it was: the broker may have lost its
// messages, and the station's next connection tells what it has.
void LabState::endResync(const ChangeSink &tell) {
    if (!resyncing_)
        return;
    resyncing_ = false;
    // Only stations without a session are handled here, since for the others the count decides
    // which devices are stale.
    for (auto &[name, station] : stations_) {
        if (statusSinceResync_.count(name) == 0 || !station.session.empty())
            continue;
        // A station whose status came back without any device gets an empty set here, and so loses
        // all its devices.
        const std::set<std::string> &seen = seenSinceResync_[name];
        for (auto device = station.devices.begin(); device != station.devices.end();) {
            if (seen.count(device->first) != 0) {
                ++device;
                continue;
            }
            const LabDevice gone = std::move(device->second);
            device = station.devices.erase(device);
            tell({LabChange::Kind::Removal, name, gone.item, &gone, {}});
        }
    }
    seenSinceResync_.clear();
    statusSinceResync_.clear();
    statusBeforeResync_.clear();
}

const char *stateText(StationState state) {
    switch (state) {
    case StationState::Online: return "online";
    case StationState::Offline: return "offline";
    case StationState::Unknown: break;
    }
    return "unknown";
}

} // namespace kxsys::lab
