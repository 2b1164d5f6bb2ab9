// The history's questions, answered from a store: a device's intervals and what changed between
// its sightings, a station at a time, the changes of a window, the devices gone, the lab now.
// `kxsys history` prints them; the lab's page serves a device's history as the same JSON.
#pragma once

#include "filter/WhereCondition.h"
#include "lab/record/HistoryStore.h"
#include "report/JsonOutput.h"

#include <optional>
#include <string>
#include <vector>

namespace kxsys::lab::record {

// --where as the history reads it: the inventory's conditions on the device, station= and state=.
struct HistoryFilter {
    std::vector<WhereCondition> device;
    std::vector<std::string> stations;
    std::vector<std::string> states; // online, offline
    bool empty() const { return device.empty() && stations.empty() && states.empty(); }
};

bool meetsFilter(const HistoryFilter &filter, const IntervalRow &interval);

struct Difference {
    size_t older, newer; // indexes into the intervals, newest first
    std::string property; // a property's name, or "station" when the device moved
    Json before, after;   // null when the property was absent
};

struct DeviceHistory {
    std::vector<IntervalRow> intervals; // newest first
    std::vector<Difference> differences;
};

// By serial, or by item and station; throws std::invalid_argument when neither is given.
DeviceHistory deviceHistory(HistoryStore &store, const std::optional<std::string> &serial,
                            const std::optional<std::string> &item, const std::optional<std::string> &station);

struct StationAt {
    std::string station;
    int64_t at = 0;
    std::vector<StationStateRow> states; // one per root that knows the station then
    std::vector<IntervalRow> devices;
};
StationAt stationAt(HistoryStore &store, const std::string &station, int64_t at);

// The device's history as the JSON both the command and the page answer:
// {"device": {"serial", "item"}, "intervals": [...], "differences": [...]}
Json deviceHistoryJson(const DeviceHistory &history, const std::optional<std::string> &serial,
                       const std::optional<std::string> &item);
Json intervalJson(const IntervalRow &interval);
Json timeJson(const std::optional<TimeKnown> &time);
Json stationAtJson(const StationAt &answer);
Json eventsJson(const std::vector<HistoryEvent> &events);
Json intervalsJson(const std::vector<IntervalRow> &intervals);

// For the lab's page: opens DB read-only, answers deviceHistoryJson's text. Throws on failure.
std::string historyJsonForDevice(const std::string &dbSpec, const std::optional<std::string> &serial,
                                 const std::optional<std::string> &item, const std::optional<std::string> &station);

} // namespace kxsys::lab::record
