// The lab printed: the station, its state and since when in front of the inventory's columns and
// the device's arrival, one line per device and one for each station without a device; as a table
// (with its totals apart), CSV or a JSON array. And the watch's lines, one for each change shown.
#pragma once

#include "filter/WhereCondition.h"
#include "lab/model/LabModel.h"
#include "report/Json.h"

#include <optional>
#include <ostream>
#include <vector>

namespace kxsys::lab {

// Points into the model's stations, which must outlive it.
struct LabLine {
    const LabStation *station;
    const LabDevice *device; // null: a station without a device
};

// Which lines the lab shows: --where station=NAME and state=STATE, the devices meeting every
// device condition, and stations without such a device only when there is no device condition;
// by station, then item.
struct LabSelection {
    std::vector<std::string> stations;
    std::vector<std::string> states;
    std::vector<WhereCondition> where;
};

bool isSelected(const LabSelection &selection, const LabStation &station);
bool isSelected(const LabSelection &selection, const LabDevice &device);

std::vector<LabLine> labLines(const std::map<std::string, LabStation> &stations, const LabSelection &selection);

// station, state, since, item, bus, vendor, product, serial, location, arrived; the state of an
// offline station as "offline (stopped)" or "offline (lost)", its texts escaped for the terminal.
void printLabTable(std::ostream &out, const std::vector<LabLine> &lines);
// "3 stations (2 online, 1 offline), 2 devices": what the table showed, for standard error.
std::string labTotals(const std::vector<LabLine> &lines);
// station, state, since, offline (stopped, lost or empty), the inventory's ten columns, arrived.
void printLabCsv(std::ostream &out, const std::vector<LabLine> &lines);
// [{"station", "state", "since", "offline", "item", "bus", ..., "vendor_id", ..., "arrived"}]: the
// CSV's keys, ids as numbers as inventory gives them; null for what is not known or not there
// (every device key of a station without a device).
Json labJson(const std::vector<LabLine> &lines);
void writeLabJson(std::ostream &out, const std::vector<LabLine> &lines);

// One line of the watch, as the terminal shows a change.
struct ShownChange {
    enum class Kind { Online, Offline, Arrival, Removal };
    Kind kind;
    const std::string &station;
    const std::string &item;           // Arrival, Removal
    const LabDeviceLine *line = nullptr; // Arrival
    bool lost = false;                   // Offline: by its will, not stopped
};

// "TIME  STATION  online", "TIME  STATION  offline (lost)", "TIME  STATION  arrival  ITEM  product
// serial", or one JSON object (an offline one with "offline": "stopped" or "lost").
void printLabChange(std::ostream &out, const ShownChange &change, const std::string &time, bool json);

} // namespace kxsys::lab
