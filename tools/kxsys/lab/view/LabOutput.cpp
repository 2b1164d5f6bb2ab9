/*
 * Turns the selected stations and devices into a table, CSV, JSON or single lines about changes.
 * labLines picks the lines in station and item order, and the printers take that list. CSV and
 * both JSON writers go through fieldsOf and so share field order and nulls, while the table builds
 * its own rows without the id columns. Lines and fields are pointers into the stations map, which
 * must stay unchanged until printing is done.
 */
#include "lab/view/LabOutput.h"

#include "lab/codec/LabMessage.h"
#include "lab/model/LabState.h"
#include "report/Inventory.h"
#include "report/TextColumns.h"
#include "text/JsonText.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>

namespace kxsys::lab {
namespace {

// An empty list sets no limit; otherwise one match is enough, so two wanted stations are
// alternatives.
template <class T> bool admits(const std::vector<T> &wanted, const T &value) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), value) != wanted.end();
}

const std::string kStateTexts[] = {"online", "offline", "unknown"};
const std::string kStopped = "stopped";
const std::string kLost = "lost";

// Returns a reference to an element of kStateTexts, not a copy: labTotals computes the state's
// index from its address, and fieldsOf keeps the pointer.
const std::string &stateString(StationState state) {
    switch (state) {
    case StationState::Online: return kStateTexts[0];
    case StationState::Offline: return kStateTexts[1];
    case StationState::Unknown: break;
    }
    return kStateTexts[2];
}

// How an offline station went: by its clean stop or by its will.
const std::string *offlineHow(const LabStation &station) {
    // Null for online and unknown stations, which leaves the offline field null and the table's
    // state without a suffix.
    if (station.state != StationState::Offline)
        return nullptr;
    return station.lost ? &kLost : &kStopped;
}

// The CSV's and the JSON's fields, in order.
constexpr size_t kFirstDeviceField = 4;             // station, state, since, offline
constexpr size_t kFirstIdField = kFirstDeviceField + kInventoryColumns.size(); // vendor_id ...
// The device's own columns sit between the four station fields and the arrival time, so a device
// column i is field 4 + i in the names as well as in the values.
constexpr size_t kFields = kFirstDeviceField + kLabDeviceColumns + 1; // ..., arrived
using Fields = std::array<const std::string *, kFields>; // null: not known, or not there

std::array<std::string_view, kFields> fieldNames() {
    std::array<std::string_view, kFields> names{"station", "state", "since", "offline"};
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        names[kFirstDeviceField + i] = columnName(kInventoryColumns[i]);
    const std::string_view ids[] = {"vendor_id", "vendor_name", "product_id", "product_name"};
    // Ties the four id names to the width of a device line; if a column were added on one side
    // only, names and values would shift against each other.
    static_assert(kInventoryColumns.size() + std::size(ids) == kLabDeviceColumns);
    for (size_t i = 0; i < std::size(ids); ++i)
        names[kFirstIdField + i] = ids[i];
    names[kFields - 1] = "arrived";
    return names;
}

// The ids come in the order vendor_id, vendor_name, product_id, product_name, so the two numbers
// are the first and the third.
bool isIdNumber(size_t field) { return field == kFirstIdField || field == kFirstIdField + 2; }

// vendor_id and product_id as the line holds them, "0x1D7A", and as inventory's JSON gives them.
uint32_t idNumber(const std::string &text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 16)); }

Fields fieldsOf(const LabLine &line) {
    Fields fields{&line.station->name, &stateString(line.station->state),
                  line.station->since ? &*line.station->since : nullptr, offlineHow(*line.station)};
    if (line.device == nullptr) {
        // Clears everything from the first device field to the end, the arrival time included.
        std::fill(fields.begin() + kFirstDeviceField, fields.end(), nullptr);
        return fields;
    }
    for (size_t i = 0; i < kLabDeviceColumns; ++i) {
        // A reference into the device's line, since its address is stored; a local copy would
        // leave the field dangling.
        const std::string &text = line.device->line[i];
        // The readable columns are texts, "" when empty, as inventory's; the ids apart are null then.
        fields[kFirstDeviceField + i] = text.empty() && kFirstDeviceField + i >= kFirstIdField ? nullptr : &text;
    }
    fields[kFields - 1] = line.device->since.empty() ? nullptr : &line.device->since;
    return fields;
}

Json fieldJson(size_t field, const std::string *text) {
    if (text == nullptr)
        return nullptr;
    if (isIdNumber(field))
        return idNumber(*text);
    return *text;
}

// The table's columns.
constexpr size_t kTableColumns = 3 + kInventoryColumns.size() + 1; // station, state, since, ..., arrived
using Row = std::array<std::string, kTableColumns>;

Row headerRow() {
    Row row{"station", "state", "since"};
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        row[3 + i] = std::string(columnName(kInventoryColumns[i]));
    row[kTableColumns - 1] = "arrived";
    return row;
}

Row rowOf(const LabLine &line) {
    const LabStation &station = *line.station;
    Row row{station.name, stateString(station.state), station.since.value_or(std::string())};
    if (const std::string *how = offlineHow(station))
        row[1] += " (" + *how + ")";
    if (line.device) {
        // A device line is longer than the table's row: only the leading inventory columns are
        // copied, and the ids after them stay out.
        std::copy(line.device->line.begin(), line.device->line.begin() + kInventoryColumns.size(), row.begin() + 3);
        row[kTableColumns - 1] = line.device->since;
    }
    return row;
}

const char *changeName(ShownChange::Kind kind) {
    switch (kind) {
    case ShownChange::Kind::Online: return "online";
    case ShownChange::Kind::Offline: return "offline";
    case ShownChange::Kind::Arrival: return "arrival";
    case ShownChange::Kind::Removal: return "removal";
    }
    return "";
}

// The column must be one of kInventoryColumns; for any other the result is the array's size, which
// is no valid index.
size_t columnIndex(InventoryColumn column) {
    return size_t(std::find(kInventoryColumns.begin(), kInventoryColumns.end(), column) - kInventoryColumns.begin());
}

} // namespace

bool isSelected(const LabSelection &selection, const LabStation &station) {
    return admits(selection.stations, station.name) && admits(selection.states, std::string(stateText(station.state)));
}

bool isSelected(const LabSelection &selection, const LabDevice &device) {
    if (selection.where.empty())
        return true;
    // Read again only for a condition: the model keeps each device as its line and its text.
    const std::optional<DeviceRecord> record = labDeviceRecord(device);
    // A device whose line cannot be read back as a record meets no condition and is left out.
    return record && meetsAll(selection.where, *record);
}

std::vector<LabLine> labLines(const std::map<std::string, LabStation> &stations, const LabSelection &selection) {
    std::vector<LabLine> lines;
    for (const auto &[name, station] : stations) {
        if (!isSelected(selection, station))
            continue;
        bool anyDevice = false;
        for (const auto &[item, device] : station.devices)
            if (isSelected(selection, device)) {
                lines.push_back({&station, &device});
                anyDevice = true;
            }
        // With device conditions, a station without a match disappears. Without them every device
        // is selected, so this line appears just for stations that have no devices.
        if (!anyDevice && selection.where.empty())
            lines.push_back({&station, nullptr});
    }
    return lines;
}

void printLabTable(std::ostream &out, const std::vector<LabLine> &lines) {
    std::vector<Row> rows{headerRow()};
    rows.reserve(lines.size() + 1);
    for (const LabLine &line : lines)
        rows.push_back(rowOf(line)); // escaped and cut by printAlignedRows
    printAlignedRows(out, rows);
}

// Counts stations and devices in one pass. Two lines for devices of an online station and one for
// an offline station without devices give "2 stations (1 online, 1 offline), 2 devices"; an empty
// list gives "0 stations, 0 devices".
std::string labTotals(const std::vector<LabLine> &lines) {
    size_t stations = 0, devices = 0;
    std::array<size_t, std::size(kStateTexts)> inState{};
    const LabStation *last = nullptr;
    for (const LabLine &line : lines) {
        // Added before the repeat check below, as every line with a device counts even when its
        // station has been counted.
        devices += line.device != nullptr;
        if (line.station == last)
            continue; // the lines come by station
        last = line.station;
        ++stations;
        // The distance from the array's start is the state's index, which works only because
        // stateString returns elements of that array.
        ++inState[size_t(&stateString(line.station->state) - kStateTexts)];
    }
    std::string states;
    for (size_t i = 0; i < inState.size(); ++i)
        if (inState[i] > 0)
            states += (states.empty() ? "" : ", ") + std::to_string(inState[i]) + " " + kStateTexts[i];
    return std::to_string(stations) + (stations == 1 ? " station" : " stations") +
           (states.empty() ? "" : " (" + states + ")") + ", " + std::to_string(devices) +
           (devices == 1 ? " device" : " devices");
}

void printLabCsv(std::ostream &out, const std::vector<LabLine> &lines) {
    const std::array<std::string_view, kFields> names = fieldNames();
    for (size_t i = 0; i < kFields; ++i)
        out << (i > 0 ? "," : "") << names[i];
    out << '\n';
    for (const LabLine &line : lines) {
        const Fields fields = fieldsOf(line);
        // A null becomes an empty field, so each line has as many fields as the header.
        for (size_t i = 0; i < kFields; ++i)
            out << (i > 0 ? "," : "") << (fields[i] ? csvField(*fields[i]) : std::string());
        out << '\n';
    }
}

Json labJson(const std::vector<LabLine> &lines) {
    const std::array<std::string_view, kFields> names = fieldNames();
    Json list = Json::array();
    for (const LabLine &line : lines) {
        const Fields fields = fieldsOf(line);
        Json row = Json::object();
        for (size_t i = 0; i < kFields; ++i)
            row[std::string(names[i])] = fieldJson(i, fields[i]);
        list.push_back(std::move(row));
    }
    return list;
}

namespace {

// The key is written without escaping, so it must be a plain name like those from fieldNames.
// Nulls and id numbers are treated as in fieldJson, which keeps both JSON outputs alike.
void appendMember(std::string &text, std::string_view key, size_t field, const std::string *value, bool last) {
    text += "    \"";
    text += key;
    text += "\": ";
    if (value == nullptr)
        text += "null";
    else if (isIdNumber(field))
        text += std::to_string(idNumber(*value));
    else
        appendJsonString(text, *value);
    text += last ? "\n" : ",\n";
}

// Lines [begin, end) as elements of the array, each followed by ",\n" but the array's last.
void appendElements(std::string &text, const std::vector<LabLine> &lines, size_t begin, size_t end) {
    // Several threads may get here first at once; the language guarantees that a local static is
    // initialized once and that the others wait.
    static const std::array<std::string_view, kFields> kNames = fieldNames();
    for (size_t i = begin; i < end; ++i) {
        const Fields fields = fieldsOf(lines[i]);
        text += "  {\n";
        for (size_t f = 0; f < kFields; ++f)
            appendMember(text, kNames[f], f, fields[f], f + 1 == kFields);
        // Compared with the size of the whole list, not with end, so a piece that ends in the
        // middle of the list still closes with a comma and the pieces can be joined as they are.
        text += i + 1 < lines.size() ? "  },\n" : "  }\n";
    }
}

} // namespace

// Written out directly, as labJson(lines).dump(2) would, a few pieces at a time formatted side by
// side: a lab of a hundred thousand devices is never one document in memory, nor a wait.
void writeLabJson(std::ostream &out, const std::vector<LabLine> &lines) {
    if (lines.empty()) {
        out << "[]\n";
        return;
    }
    constexpr size_t kPieces = 4;
    constexpr size_t kLinesPerPiece = 4096;
    out << "[\n";
    std::array<std::string, kPieces> pieces;
    // Each round covers up to 16384 lines. With 10000 lines there is one round of three pieces:
    // the caller formats 0 to 4095, one helper 4096 to 8191 and another 8192 to 9999; the fourth
    // piece would start at 12288 and gets no thread.
    for (size_t start = 0; start < lines.size(); start += kPieces * kLinesPerPiece) {
        const auto format = [&](size_t piece) {
            const size_t begin = std::min(lines.size(), start + piece * kLinesPerPiece);
            // The strings are reused from round to round, so the previous round's text has to go
            // first.
            pieces[piece].clear();
            appendElements(pieces[piece], lines, begin, std::min(lines.size(), begin + kLinesPerPiece));
        };
        std::array<std::thread, kPieces - 1> helpers;
        std::array<std::exception_ptr, kPieces> failures{};
        for (size_t piece = 1; piece < kPieces && start + piece * kLinesPerPiece < lines.size(); ++piece)
            helpers[piece - 1] = std::thread([&, piece] {
                // An exception leaving a thread's function would end the program, so it is kept
                // and rethrown on the calling thread. Each piece writes only its own string and
                // its own failure slot, so no lock is needed.
                try {
                    format(piece);
                } catch (...) {
                    failures[piece] = std::current_exception();
                }
            });
        // Caught here as well, because the helpers still use this round's variables and must be
        // joined before an exception may leave.
        try {
            format(0);
        } catch (...) {
            failures[0] = std::current_exception();
        }
        // Helpers that were not started in a short last round are not joinable and are skipped.
        for (std::thread &helper : helpers)
            if (helper.joinable())
                helper.join();
        // Checked before this round is written, so a failed round adds nothing to the output;
        // earlier rounds are already out.
        for (const std::exception_ptr &failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        // Same bound as for starting the helpers: pieces beyond it were not formatted in this
        // round and may still hold text of the round before.
        for (size_t piece = 0; piece < kPieces && start + piece * kLinesPerPiece < lines.size(); ++piece)
            out << pieces[piece];
    }
    out << "]\n";
}

// An arrival must come with its line, which is read without a null check; the other kinds do not
// touch it.
void printLabChange(std::ostream &out, const ShownChange &change, const std::string &time, bool json) {
    if (json) {
        Json line{{"event", changeName(change.kind)}, {"station", change.station}, {"time", time}};
        if (change.kind == ShownChange::Kind::Offline)
            line["offline"] = change.lost ? kLost : kStopped;
        if (change.kind == ShownChange::Kind::Arrival || change.kind == ShownChange::Kind::Removal)
            line["item"] = change.item;
        if (change.kind == ShownChange::Kind::Arrival) {
            Json device = Json::object();
            for (size_t i = 0; i < kInventoryColumns.size(); ++i)
                device[std::string(columnName(kInventoryColumns[i]))] = (*change.line)[i];
            line["device"] = std::move(device);
        }
        // Ends with endl rather than a newline character, so that each change is flushed and a
        // reader of a pipe sees it at once.
        out << jsonText(line) << std::endl;
        return;
    }
    out << time << "  " << terminalText(change.station, kTableCellWidth) << "  " << changeName(change.kind);
    if (change.kind == ShownChange::Kind::Offline)
        out << " (" << (change.lost ? kLost : kStopped) << ")";
    if (change.kind == ShownChange::Kind::Arrival || change.kind == ShownChange::Kind::Removal)
        out << "  " << terminalText(change.item, kTableCellWidth);
    if (change.kind == ShownChange::Kind::Arrival) {
        // Empty cells are skipped with their separator, so a device without a serial just gives a
        // shorter line.
        for (InventoryColumn column : {InventoryColumn::Product, InventoryColumn::Serial})
            if (!(*change.line)[columnIndex(column)].empty())
                out << "  " << terminalText((*change.line)[columnIndex(column)], kTableCellWidth);
    }
    out << std::endl;
}

} // namespace kxsys::lab
