/*
 * Turns the queued changes of a lab into intervals of presence and station states, writing to the
 * store just what differs from the state held in memory. Single arrivals, removals and status
 * changes go straight to the matching step, while a whole lab is compared with everything open.
 * Each time carries how it is known: told by the station, seen on receipt, or somewhere within a
 * window when nothing was being recorded. The memory starts from the store's open intervals and
 * last states, and is updated after each store call.
 */
#include "lab/record/HistoryWriter.h"

#include "lab/record/HistoryTime.h"

#include <set>

namespace kxsys::lab::record {
namespace {

// Bounds the memory of details_; past it the map is emptied, and a forgotten digest is simply
// given to the store again.
constexpr size_t kRememberedDetails = 1 << 20;

std::optional<int64_t> toldTime(const std::string &text) {
    return text.empty() ? std::nullopt : parseIsoTime(text);
}

// A told time that is empty or does not parse falls back to the time of receipt.
TimeKnown toldOrSeen(const std::string &told, int64_t seen) {
    if (std::optional<int64_t> time = toldTime(told))
        return {*time, Known::Told, std::nullopt};
    return {seen, Known::Seen, std::nullopt};
}

// The start is held to the end at most, so clocks that disagree cannot make a reversed window.
TimeKnown window(std::optional<int64_t> after, int64_t until) {
    if (after && *after > until)
        after = until;
    return {until, Known::Window, after};
}

} // namespace

// Position 0, the item, is left out because it belongs to the interval's key; a device that
// differs only in its item has the same detail.
DeviceDetail detailOf(const LabDevice &device) {
    const LabDeviceLine &l = device.line;
    // line: item, bus, vendor, product, serial, location, vendor_id, vendor_name, product_id, product_name
    return {l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], device.properties.empty() ? "{}" : device.properties};
}

HistoryWriter::HistoryWriter(HistoryStore &store, std::string root) : store_(store), root_(std::move(root)) {
    for (const IntervalRow &interval : store_.openIntervals(root_))
        open_[{interval.station, interval.item}] = {interval.detail.digest(), interval.from.time};
    for (const StationStateRow &state : store_.lastStationStates(root_))
        states_[state.station] = state.state;
    lastRecorded_ = store_.recorderAlive(root_);
}

int64_t HistoryWriter::detailKey(const DeviceDetail &detail) {
    const int64_t digest = detail.digest();
    auto found = details_.find(digest);
    if (found != details_.end())
        return found->second;
    const int64_t key = store_.putDetail(digest, detail);
    if (details_.size() >= kRememberedDetails)
        details_.clear();
    details_.emplace(digest, key);
    return key;
}

void HistoryWriter::setState(const std::string &station, StationStateValue state, const TimeKnown &at) {
    auto found = states_.find(station);
    if (found != states_.end() && found->second == state)
        return; // the same status delivered again
    store_.addStationState({root_, station, state, at});
    states_[station] = state;
}

void HistoryWriter::arrive(const std::string &station, const LabDevice &device, const TimeKnown &from) {
    const DeviceDetail detail = detailOf(device);
    // The detail is stored before the interval that refers to it, as a foreign key may demand.
    const int64_t key = detailKey(detail);
    const Key where{station, device.item};
    auto found = open_.find(where);
    if (found != open_.end()) {
        if (found->second.detailKey == key)
            return; // a replay: the same device as it is recorded
        // The old interval ends at the time the new one begins, so a changed device leaves no gap.
        remove(where, from);
    }
    IntervalRow interval;
    interval.root = root_;
    interval.station = station;
    interval.item = device.item;
    interval.detail = detail;
    interval.from = from;
    if (stationItems_.insert(where).second)
        store_.addStationItem(root_, station, device.item);
    store_.openInterval(interval, key);
    open_[where] = {key, from.time};
}

void HistoryWriter::remove(const Key &key, const TimeKnown &end) {
    auto found = open_.find(key);
    if (found == open_.end())
        return; // removed already
    TimeKnown at = end;
    // An interval opened at 1000 and ended at 990 is closed at 1000, with length zero.
    if (at.time < found->second.from)
        at = {found->second.from, at.known, at.after}; // a clock that went back: never before the arrival
    store_.closeInterval(root_, key.first, key.second, at);
    open_.erase(found);
}

void HistoryWriter::reconcile(const RecordedChange &change) {
    // The change's own window start comes first, then the lost connection, then the previous
    // recorder's last time.
    std::optional<int64_t> after = change.windowAfter;
    if (!after)
        after = gapStart_ ? gapStart_ : lastRecorded_;
    const TimeKnown unrecorded = window(after, change.seen);
    std::set<Key> retained;
    for (const StationSnapshot &station : change.lab->stations) {
        if (station.state != StationState::Unknown) {
            const StationStateValue state =
                station.state == StationState::Online ? StationStateValue::Online : StationStateValue::Offline;
            const std::optional<int64_t> since = station.since ? toldTime(*station.since) : std::nullopt;
            setState(station.name, state, since ? TimeKnown{*since, Known::Told, std::nullopt} : unrecorded);
        }
        for (const LabDevice &device : station.devices) {
            retained.insert({station.name, device.item});
            const std::optional<int64_t> since = toldTime(device.since);
            auto found = open_.find({station.name, device.item});
            // A told time not later than the recorded start cannot date a change to that interval:
            // with one open from 1000, since 900 gives way to the window.
            const bool sinceIsNew = since && (found == open_.end() || *since > found->second.from);
            arrive(station.name, device, sinceIsNew ? TimeKnown{*since, Known::Told, std::nullopt} : unrecorded);
        }
    }
    // Collected first, because remove erases from open_ and would invalidate the loop's iterator.
    std::vector<Key> vanished;
    for (const auto &[key, open] : open_)
        if (retained.count(key) == 0)
            vanished.push_back(key);
    for (const Key &key : vanished)
        remove(key, unrecorded);
    // The gap is accounted for now; kept, it would widen the window of a later whole lab.
    gapStart_.reset();
    lastRecorded_.reset();
}

void HistoryWriter::apply(const RecordedChange &change) {
    using Kind = RecordedChange::Kind;
    switch (change.kind) {
    case Kind::Whole:
        reconcile(change);
        break;
    case Kind::ConnectionLost:
        // The first loss stands: losses at 1000 and 1200 leave 1000, so the window covers the
        // entire gap.
        if (!gapStart_)
            gapStart_ = change.seen;
        break;
    case Kind::StationOnline:
    case Kind::StationOffline:
        setState(change.station,
                 change.kind == Kind::StationOnline ? StationStateValue::Online : StationStateValue::Offline,
                 toldOrSeen(change.told, change.seen));
        break;
    case Kind::Arrival:
    case Kind::Changed:
        // An arrival without a told time tries the device's own since; a change goes straight to
        // the time seen.
        arrive(change.station, change.device,
               toldOrSeen(change.told.empty() && change.kind == Kind::Arrival ? change.device.since : change.told,
                          change.seen));
        break;
    case Kind::Removal: {
        TimeKnown end = toldOrSeen(change.told, change.seen);
        // Opened at 1000, window start 1500, seen at 2000: the end is 2000, after 1500. With a
        // window start of 900 it stays seen at 2000.
        auto found = open_.find({change.station, change.item});
        // A device whose topic a returning station clears went in the station's absence.
        if (end.known == Known::Seen && change.windowAfter && found != open_.end() &&
            *change.windowAfter >= found->second.from)
            end = window(change.windowAfter, change.seen);
        remove({change.station, change.item}, end);
        break;
    }
    }
}

} // namespace kxsys::lab::record
