/*
 * Holds a copy of the lab's root and stations and renders it as JSON and counts. replace() takes
 * the model's state whole; apply() then carries over one change at a time, touching only the
 * device concerned where it can. The renderers read this copy and not the model, but take no lock:
 * the caller must keep updates and reads apart. stationsJson() and deviceJson() build their text
 * directly in a string, passing outside text through appendJsonString() or propertiesJson() to
 * keep it valid.
 */
#include "lab/page/PageLab.h"

#include "lab/page/JsonText.h"
#include "lab/view/LabOutput.h"

#include <sstream>

#include <nlohmann/json.hpp>

namespace kxsys::lab::page {

// The order matters: entry c names line[c] of a device, here and in the change events, so a name
// moved alone would label the wrong values.
const char *const kDeviceColumnNames[kLabDeviceColumns] = {
    "item", "bus", "vendor", "product", "serial", "location", "vendor_id", "vendor_name", "product_id", "product_name"};

const char *stateName(StationState state) {
    switch (state) {
    case StationState::Online: return "online";
    case StationState::Offline: return "offline";
    case StationState::Unknown: break;
    }
    // Reached for Unknown and for a value outside the enum, so a name comes out either way.
    return "unknown";
}

namespace {

void appendKey(std::string &out, const char *key) {
    out += '"';
    out += key;
    out += "\":";
}

// The columns as members, each after a comma when `afterMember`, else the first without one.
void appendLineMembers(std::string &out, const LabDeviceLine *line, bool afterMember) {
    for (size_t c = 0; c < kLabDeviceColumns; ++c) {
        if (afterMember || c > 0)
            out += ',';
        appendKey(out, kDeviceColumnNames[c]);
        if (line)
            appendJsonString(out, (*line)[c]);
        else
            out += "null";
    }
}

void appendOptionalString(std::string &out, const std::optional<std::string> &text) {
    if (text)
        appendJsonString(out, *text);
    else
        out += "null";
}

// The station's published properties: its JSON object as it came (checked without building a
// tree, so that no nesting depth costs the stack), or its text as a string when it is no JSON.
// '<', '>' and '&' occur in valid JSON only inside strings, where their escapes mean the same.
std::string propertiesJson(const std::string &text) {
    // Text that is not JSON, say abc, is written as the string "abc"; put in raw it would break
    // the object around it.
    if (!nlohmann::json::accept(text))
        return jsonString(text);
    std::string guarded;
    // Each escape turns 1 character into 6, so the 16 spare bytes have room for three before the
    // string must grow.
    guarded.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '<') guarded += "\\u003c";
        else if (c == '>') guarded += "\\u003e";
        else if (c == '&') guarded += "\\u0026";
        else guarded += c;
    }
    return guarded;
}

} // namespace

void PageLab::replace(const LabModel &lab) {
    root_ = lab.root();
    stations_ = lab.stations();
}

// The devices are left out: apply() handles them by the kind of change, so one arrival does not
// copy a station's whole device map. A plain field missed here would keep its old value until the
// station is next copied whole.
void PageLab::copyStationState(const LabStation &from, LabStation &to) const {
    to.name = from.name;
    to.state = from.state;
    to.since = from.since;
    to.lost = from.lost;
    to.expertName = from.expertName;
    to.expertVersion = from.expertVersion;
}

void PageLab::apply(const LabChange &change, const LabModel &lab) {
    const auto &now = lab.stations();
    const auto source = now.find(change.station);
    auto held = stations_.find(change.station);
    if (source == now.end()) { // the model forgot the station
        if (held != stations_.end())
            stations_.erase(held);
        return;
    }
    if (held == stations_.end()) {
        // A station new to the copy is taken whole, devices included, so the steps by kind below
        // are not needed.
        stations_.emplace(change.station, source->second);
        return;
    }
    copyStationState(source->second, held->second);
    switch (change.kind) {
    case LabChange::Kind::Arrival:
    case LabChange::Kind::Changed:
        // operator[] adds or overwrites, so an arrival and a change share one path and a repeated
        // arrival leaves one entry.
        if (change.device)
            held->second.devices[change.item] = *change.device;
        break;
    case LabChange::Kind::Removal:
        // Erasing an item the copy does not hold does nothing.
        held->second.devices.erase(change.item);
        break;
    case LabChange::Kind::StationOnline:
    case LabChange::Kind::StationOffline:
        // A station that comes back may bring a different set; the model's is the truth.
        if (held->second.devices.size() != source->second.devices.size())
            held->second.devices = source->second.devices;
        break;
    }
}

// The lab's own writer, on every device: the terminal's --where is the terminal's.
std::string PageLab::labJson() const {
    std::ostringstream out;
    writeLabJson(out, labLines(stations_, LabSelection{}));
    return out.str();
}

std::string PageLab::stationsJson(std::uint64_t sequence, size_t sizeHint) const {
    std::string out;
    // An eighth above the last size plus 256: a hint of 8000 reserves 9256, so a lab that grew a
    // little is written without reallocating.
    out.reserve(sizeHint + sizeHint / 8 + 256);
    out += "{\"root\":";
    appendJsonString(out, root_);
    out += ",\"sequence\":" + std::to_string(sequence) + ",\"stations\":[";
    bool firstStation = true;
    for (const auto &[name, station] : stations_) {
        out += firstStation ? "\n{" : ",\n{";
        firstStation = false;
        appendKey(out, "name");
        appendJsonString(out, name);
        out += ",\"state\":\"";
        out += stateName(station.state);
        out += "\",\"since\":";
        appendOptionalString(out, station.since);
        out += station.lost ? ",\"lost\":true" : ",\"lost\":false";
        out += ",\"expert_name\":";
        appendJsonString(out, station.expertName);
        out += ",\"expert_version\":";
        appendJsonString(out, station.expertVersion);
        out += ",\"devices\":[";
        bool firstDevice = true;
        for (const auto &[item, device] : station.devices) {
            out += firstDevice ? "[" : ",[";
            firstDevice = false;
            // Each column brings its own comma and since closes the row, so none is left trailing;
            // the reader finds since by its position after the last column.
            for (const std::string &column : device.line) {
                appendJsonString(out, column);
                out += ',';
            }
            appendJsonString(out, device.since);
            out += ']';
        }
        out += "]}";
    }
    out += "\n]}\n";
    return out;
}

std::optional<std::string> PageLab::deviceJson(const std::string &stationName, const std::string &item) const {
    const auto station = stations_.find(stationName);
    if (station == stations_.end())
        return std::nullopt;
    const auto device = station->second.devices.find(item);
    if (device == station->second.devices.end())
        return std::nullopt;
    std::string out = "{\"station\":";
    appendJsonString(out, stationName);
    out += ",\"state\":\"";
    out += stateName(station->second.state);
    out += "\",\"since\":";
    appendJsonString(out, device->second.since);
    out += ",\"line\":{";
    appendLineMembers(out, &device->second.line, false);
    out += "},\"properties\":";
    // Empty text is no valid JSON and would come out of propertiesJson() as a string, so an object
    // is written instead.
    out += device->second.properties.empty() ? "{}" : propertiesJson(device->second.properties);
    out += "}\n";
    return out;
}

LabCounts PageLab::counts() const {
    LabCounts counts;
    for (const auto &[name, station] : stations_) {
        (void)name;
        switch (station.state) {
        case StationState::Online: ++counts.online; break;
        case StationState::Offline: ++counts.offline; break;
        case StationState::Unknown: ++counts.unknown; break;
        }
        // Added whatever the station's state, so an offline station counts the devices last held
        // for it.
        counts.devices += station.devices.size();
    }
    return counts;
}

} // namespace kxsys::lab::page
