/*
 * Reads a device's intervals or a station's past state from a HistoryStore and shapes history rows
 * as JSON. For a device, deviceHistory picks the store's query, relies on the newest-first order
 * it returns and has addDifferences compare neighbouring intervals; deviceHistoryJson then renders
 * both lists. The other JSON functions build on intervalJson and timeJson, so a recorded time has
 * the same form in each answer. historyJsonForDevice runs the whole path from a database spec to
 * text. Properties are stored as raw text and parsed here whenever they are needed.
 */
#include "lab/record/HistoryQuery.h"

#include "report/DeviceJson.h"
#include "lab/record/HistoryTime.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace kxsys::lab::record {
namespace {

// Parsing is told not to throw, and a text that is not a JSON object comes back whole as a JSON
// string: even the valid array [1,2] becomes the string "[1,2]". Callers therefore test
// is_object() before looking up names.
Json parsedProperties(const std::string &text) {
    Json properties = Json::parse(text, nullptr, false);
    return properties.is_object() ? properties : Json(text);
}

void addDifferences(DeviceHistory &history) {
    // Neighbours are compared with the newer one at the lower index, so three intervals give the
    // pairs (1, 0) and (2, 1). Writing the bound as newer + 1 < size keeps an empty list from
    // wrapping below zero.
    for (size_t newer = 0; newer + 1 < history.intervals.size(); ++newer) {
        const size_t older = newer + 1;
        const IntervalRow &a = history.intervals[older];
        const IntervalRow &b = history.intervals[newer];
        if (a.station != b.station)
            history.differences.push_back({older, newer, "station", a.station, b.station});
        // Equal texts need no parsing. Texts that differ only in spacing or in the order of their
        // top-level names get past this check but add no difference below.
        if (a.detail.properties == b.detail.properties)
            continue;
        const Json before = parsedProperties(a.detail.properties);
        const Json after = parsedProperties(b.detail.properties);
        // When either side is no object there are no names to compare, so the two values are
        // reported whole under "properties".
        if (!before.is_object() || !after.is_object()) {
            history.differences.push_back({older, newer, "properties", before, after});
            continue;
        }
        // The union of both sides catches properties that were added as well as those that were
        // removed, and the set puts the differences in name order.
        std::set<std::string> names;
        for (const auto &entry : before.items())
            names.insert(entry.key());
        for (const auto &entry : after.items())
            names.insert(entry.key());
        for (const std::string &name : names) {
            // The contains() test is needed because reading a missing name from a const Json is
            // undefined. An absent property becomes null, so it compares equal to one published as
            // null.
            const Json was = before.contains(name) ? before[name] : Json();
            const Json is = after.contains(name) ? after[name] : Json();
            if (was != is)
                history.differences.push_back({older, newer, name, was, is});
        }
    }
}

} // namespace

// An interval passes when its station is one of those listed, if there are any, and its device
// meets the device conditions. The states list plays no part here.
bool meetsFilter(const HistoryFilter &filter, const IntervalRow &interval) {
    if (!filter.stations.empty() &&
        std::find(filter.stations.begin(), filter.stations.end(), interval.station) == filter.stations.end())
        return false;
    if (filter.device.empty())
        return true;
    // The conditions work on a device as readDeviceJson yields it, so the row is first written out
    // as a small document of item and properties. A row that cannot be read back this way does not
    // meet the filter.
    const std::optional<DeviceFromJson> device =
        readDeviceJson(Json{{"item", interval.item}, {"properties", parsedProperties(interval.detail.properties)}}
                                .dump(-1, ' ', false, Json::error_handler_t::replace));
    return device && meetsAll(filter.device, device->device);
}

DeviceHistory deviceHistory(HistoryStore &store, const std::optional<std::string> &serial,
                            const std::optional<std::string> &item, const std::optional<std::string> &station) {
    DeviceHistory history;
    // A serial takes precedence, and item and station are then ignored. An item alone is not
    // enough, because the lookup by item is made within a station.
    if (serial)
        history.intervals = store.intervalsOfSerial(*serial);
    else if (item && station)
        history.intervals = store.intervalsOfItem(*station, *item);
    else
        throw std::invalid_argument("a device's history needs a serial, or an item and a station");
    addDifferences(history);
    return history;
}

StationAt stationAt(HistoryStore &store, const std::string &station, int64_t at) {
    return {station, at, store.stationStateAt(station, at), store.intervalsAt(station, at)};
}

// The "after" key appears for a window only, and is null when the window's start is unknown. An
// open end gives a null time with "present" rather than no entry at all.
Json timeJson(const std::optional<TimeKnown> &time) {
    if (!time)
        return Json{{"time", nullptr}, {"known", "present"}};
    Json json{{"time", isoTime(time->time)}, {"known", knownText(time->known)}};
    if (time->known == Known::Window)
        json["after"] = time->after ? Json(isoTime(*time->after)) : Json();
    return json;
}

Json intervalJson(const IntervalRow &interval) {
    const DeviceDetail &d = interval.detail;
    return Json{{"root", interval.root},
                {"station", interval.station},
                {"item", interval.item},
                {"from", timeJson(interval.from)},
                {"to", timeJson(interval.to)},
                {"line",
                 {{"bus", d.bus},
                  {"vendor", d.vendor},
                  {"product", d.product},
                  {"serial", d.serial},
                  {"location", d.location},
                  {"vendor_id", d.vendorId},
                  {"vendor_name", d.vendorName},
                  {"product_id", d.productId},
                  {"product_name", d.productName}}},
                {"properties", parsedProperties(d.properties)}};
}

Json intervalsJson(const std::vector<IntervalRow> &intervals) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json json = Json::array();
    for (const IntervalRow &interval : intervals)
        json.push_back(intervalJson(interval));
    return json;
}

Json deviceHistoryJson(const DeviceHistory &history, const std::optional<std::string> &serial,
                       const std::optional<std::string> &item) {
    Json device{{"serial", serial ? Json(*serial) : Json()}, {"item", item ? Json(*item) : Json()}};
    // Whichever of serial and item the caller left out is taken from the newest interval; with no
    // intervals it stays null.
    if (!history.intervals.empty()) {
        if (!serial)
            device["serial"] = history.intervals.front().detail.serial;
        if (!item)
            device["item"] = history.intervals.front().item;
    }
    // The indexes are written as stored, counting from 0 into "intervals", unlike the printed
    // table, which counts from 1.
    Json differences = Json::array();
    for (const Difference &difference : history.differences)
        differences.push_back({{"older", difference.older},
                               {"newer", difference.newer},
                               {"property", difference.property},
                               {"before", difference.before},
                               {"after", difference.after}});
    return Json{{"device", device}, {"intervals", intervalsJson(history.intervals)}, {"differences", differences}};
}

Json stationAtJson(const StationAt &answer) {
    Json states = Json::array();
    for (const StationStateRow &state : answer.states)
        states.push_back({{"root", state.root}, {"state", stationStateText(state.state)}, {"since", timeJson(state.at)}});
    return Json{{"station", answer.station},
                {"at", isoTime(answer.at)},
                {"states", states},
                {"devices", intervalsJson(answer.devices)}};
}

Json eventsJson(const std::vector<HistoryEvent> &events) {
    Json json = Json::array();
    for (const HistoryEvent &event : events) {
        if (event.kind == HistoryEvent::Kind::Station) {
            json.push_back({{"event", stationStateText(event.station.state)},
                            {"time", timeJson(event.at)},
                            {"root", event.station.root},
                            {"station", event.station.station}});
            continue;
        }
        Json entry{{"event", event.kind == HistoryEvent::Kind::Arrival ? "arrival" : "removal"},
                   {"time", timeJson(event.at)}};
        // A device event is its interval without "from" and "to"; the event's own "time" stands in
        // for the end that it marks.
        const Json interval = intervalJson(event.interval);
        for (const auto &field : interval.items())
            if (field.key() != "from" && field.key() != "to")
                entry[field.key()] = field.value();
        json.push_back(std::move(entry));
    }
    return json;
}

std::string historyJsonForDevice(const std::string &dbSpec, const std::optional<std::string> &serial,
                                 const std::optional<std::string> &item, const std::optional<std::string> &station) {
    // A store is opened for this call alone and closed on return. Errors from parsing the spec,
    // opening or querying pass through to the caller.
    const std::unique_ptr<HistoryStore> store = openHistoryStore(parseHistoryDatabase(dbSpec), StoreMode::Read);
    return deviceHistoryJson(deviceHistory(*store, serial, item, station), serial, item)
        .dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace kxsys::lab::record
