// What the history holds, as the storage reads and writes it: presence intervals, their device
// details (the inventory's columns and the properties, shared by every interval that saw them
// alike) and station states. Times are seconds since 1970 UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kxsys::lab::record {

// How a time is known: the station's own time, the recorder's clock when it saw the change, a
// window nobody recorded (the time is the window's end, `after` its start, absent when the window
// has no known start), or not at all because the interval is still open.
enum class Known { Told, Seen, Window, Present };

const char *knownText(Known known);
std::optional<Known> knownFromText(const std::string &text);

struct TimeKnown {
    int64_t time = 0;
    Known known = Known::Seen;
    std::optional<int64_t> after; // Window: the start, when known
};

// One device as a station published it. The digest names the detail row; equal details share it.
struct DeviceDetail {
    std::string bus, vendor, product, serial, location;
    std::string vendorId, vendorName, productId, productName;
    std::string properties; // the station's JSON object, as published
    int64_t digest() const;
    bool operator==(const DeviceDetail &other) const;
};

struct IntervalRow {
    int64_t id = 0;
    std::string root, station, item;
    DeviceDetail detail;
    TimeKnown from;
    std::optional<TimeKnown> to; // nullopt: still present
};

enum class StationStateValue { Online, Offline };
const char *stationStateText(StationStateValue state);

struct StationStateRow {
    std::string root, station;
    StationStateValue state = StationStateValue::Online;
    TimeKnown at;
};

// An event of a --since window: an arrival (an interval's start), a removal (its end) or a
// station's state change.
struct HistoryEvent {
    enum class Kind { Arrival, Removal, Station };
    Kind kind;
    TimeKnown at;
    IntervalRow interval;    // Arrival, Removal
    StationStateRow station; // Station
};

} // namespace kxsys::lab::record
