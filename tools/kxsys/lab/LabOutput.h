// The lab printed: the inventory's columns with the station and its state in front, one line per
// device and one for each station without a device; as a table, CSV or a JSON array.
#pragma once

#include "lab/LabCollector.h"
#include "report/JsonOutput.h"

#include <optional>
#include <ostream>
#include <vector>

namespace kxsys::lab {

// Points into the collector's stations, which must outlive it.
struct LabLine {
    const std::string *station;
    const char *state;
    const InventoryLine *device; // null: a station without a device
};

// Which lines the lab shows: --where station=NAME and state=STATE, and whether stations without
// a (matching) device are shown; by station, then item.
struct LabSelection {
    std::vector<std::string> stations;
    std::vector<std::string> states;
    bool showEmptyStations = true;
};

std::vector<LabLine> labLines(const std::map<std::string, StationView> &stations, const LabSelection &selection);

void printLabTable(std::ostream &out, const std::vector<LabLine> &lines);
void printLabCsv(std::ostream &out, const std::vector<LabLine> &lines);
// [{"station", "state", "item", "bus", ...}]; a station without a device has null device keys.
Json labJson(const std::vector<LabLine> &lines);
void writeLabJson(std::ostream &out, const std::vector<LabLine> &lines);

// The watch's lines: "TIME  STATION  online", "TIME  STATION  arrival  ITEM  product  serial".
void printLabChange(std::ostream &out, const LabChange &change, const std::string &time, bool json);

} // namespace kxsys::lab
