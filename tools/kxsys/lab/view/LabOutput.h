// The lab printed: the inventory's columns with the station and its state in front, one line per
// device and one for each station without a device; as a table, CSV or a JSON array. And the
// watch's lines, one for each change shown.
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
    const std::string *station;
    const char *state;
    const LabDeviceLine *device; // null: a station without a device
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

void printLabTable(std::ostream &out, const std::vector<LabLine> &lines);
void printLabCsv(std::ostream &out, const std::vector<LabLine> &lines);
// [{"station", "state", "item", "bus", ...}]; a station without a device has null device keys.
Json labJson(const std::vector<LabLine> &lines);
void writeLabJson(std::ostream &out, const std::vector<LabLine> &lines);

// One line of the watch, as the terminal shows a change.
struct ShownChange {
    enum class Kind { Online, Offline, Arrival, Removal };
    Kind kind;
    const std::string &station;
    const std::string &item;           // Arrival, Removal
    const LabDeviceLine *line = nullptr; // Arrival
};

// "TIME  STATION  online", "TIME  STATION  arrival  ITEM  product  serial", or one JSON object.
void printLabChange(std::ostream &out, const ShownChange &change, const std::string &time, bool json);

} // namespace kxsys::lab
