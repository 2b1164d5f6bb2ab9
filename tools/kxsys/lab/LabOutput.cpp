#include "lab/LabOutput.h"

#include <algorithm>

namespace kxsys::lab {
namespace {

constexpr size_t kLabColumns = 2 + kInventoryColumns.size();
using Row = std::array<std::string, kLabColumns>;

template <class T> bool admits(const std::vector<T> &wanted, const T &value) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), value) != wanted.end();
}

Row headerRow() {
    Row row{"station", "state"};
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        row[2 + i] = std::string(columnName(kInventoryColumns[i]));
    return row;
}

Row rowOf(const LabLine &line) {
    Row row{line.station, line.state};
    if (line.device)
        std::copy(line.device->begin(), line.device->end(), row.begin() + 2);
    return row;
}

size_t displayWidth(const std::string &text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

std::string csvField(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

Json lineJson(const LabLine &line) {
    Json row = Json::object();
    row["station"] = line.station;
    row["state"] = line.state;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        row[std::string(columnName(kInventoryColumns[i]))] = line.device ? Json((*line.device)[i]) : Json(nullptr);
    return row;
}

const char *changeName(LabChange::Kind kind) {
    switch (kind) {
    case LabChange::Kind::Online: return "online";
    case LabChange::Kind::Offline: return "offline";
    case LabChange::Kind::Arrival: return "arrival";
    case LabChange::Kind::Removal: return "removal";
    }
    return "";
}

size_t columnIndex(InventoryColumn column) {
    return size_t(std::find(kInventoryColumns.begin(), kInventoryColumns.end(), column) - kInventoryColumns.begin());
}

} // namespace

std::vector<LabLine> labLines(const std::map<std::string, StationView> &stations, const LabSelection &selection) {
    std::vector<LabLine> lines;
    for (const auto &[name, station] : stations) {
        const std::string state = stateText(station);
        if (!admits(selection.stations, name) || !admits(selection.states, state))
            continue;
        for (const auto &[item, device] : station.devices)
            lines.push_back({name, state, device});
        if (station.devices.empty() && selection.showEmptyStations)
            lines.push_back({name, state, std::nullopt});
    }
    return lines;
}

void printLabTable(std::ostream &out, const std::vector<LabLine> &lines) {
    std::vector<Row> rows{headerRow()};
    rows.reserve(lines.size() + 1);
    for (const LabLine &line : lines)
        rows.push_back(rowOf(line));
    std::array<size_t, kLabColumns> widths{};
    for (const Row &row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    std::string text;
    for (const Row &row : rows) {
        text.clear();
        for (size_t i = 0; i < row.size(); ++i) {
            text += row[i];
            if (i + 1 < row.size())
                text.append(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    }
}

void printLabCsv(std::ostream &out, const std::vector<LabLine> &lines) {
    const auto print = [&out](const Row &row) {
        for (size_t i = 0; i < row.size(); ++i)
            out << (i > 0 ? "," : "") << csvField(row[i]);
        out << '\n';
    };
    print(headerRow());
    for (const LabLine &line : lines)
        print(rowOf(line));
}

Json labJson(const std::vector<LabLine> &lines) {
    Json list = Json::array();
    for (const LabLine &line : lines)
        list.push_back(lineJson(line));
    return list;
}

// One element at a time: a lab of many thousand devices is never one document in memory.
void writeLabJson(std::ostream &out, const std::vector<LabLine> &lines) {
    if (lines.empty()) {
        out << "[]\n";
        return;
    }
    out << "[\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string element = lineJson(lines[i]).dump(2);
        // Indented as one level of the array, as dump(2) of the whole array would.
        for (size_t at = element.find('\n'); at != std::string::npos; at = element.find('\n', at + 1))
            element.insert(at + 1, "  ");
        out << "  " << element << (i + 1 < lines.size() ? ",\n" : "\n");
    }
    out << "]\n";
}

void printLabChange(std::ostream &out, const LabChange &change, const std::string &time, bool json) {
    if (json) {
        Json line{{"event", changeName(change.kind)}, {"station", change.station}, {"time", time}};
        if (change.kind == LabChange::Kind::Arrival || change.kind == LabChange::Kind::Removal)
            line["item"] = change.item;
        if (change.kind == LabChange::Kind::Arrival) {
            Json device = Json::object();
            for (size_t i = 0; i < kInventoryColumns.size(); ++i)
                device[std::string(columnName(kInventoryColumns[i]))] = change.line[i];
            line["device"] = std::move(device);
        }
        out << line.dump() << std::endl;
        return;
    }
    out << time << "  " << change.station << "  " << changeName(change.kind);
    if (change.kind == LabChange::Kind::Arrival || change.kind == LabChange::Kind::Removal)
        out << "  " << change.item;
    if (change.kind == LabChange::Kind::Arrival) {
        for (InventoryColumn column : {InventoryColumn::Product, InventoryColumn::Serial})
            if (!change.line[columnIndex(column)].empty())
                out << "  " << change.line[columnIndex(column)];
    }
    out << std::endl;
}

} // namespace kxsys::lab
