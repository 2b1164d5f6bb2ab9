#include "lab/view/LabOutput.h"

#include "lab/codec/LabMessage.h"
#include "lab/model/LabState.h"
#include "report/Inventory.h"
#include "report/TextColumns.h"
#include "text/JsonText.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <exception>
#include <thread>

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
    Row row{*line.station, line.state};
    if (line.device)
        std::copy(line.device->begin(), line.device->begin() + kInventoryColumns.size(), row.begin() + 2);
    return row;
}

Json lineJson(const LabLine &line) {
    Json row = Json::object();
    row["station"] = *line.station;
    row["state"] = line.state;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        row[std::string(columnName(kInventoryColumns[i]))] = line.device ? Json((*line.device)[i]) : Json(nullptr);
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
    return record && meetsAll(selection.where, *record);
}

std::vector<LabLine> labLines(const std::map<std::string, LabStation> &stations, const LabSelection &selection) {
    std::vector<LabLine> lines;
    for (const auto &[name, station] : stations) {
        if (!isSelected(selection, station))
            continue;
        const char *state = stateText(station.state);
        bool anyDevice = false;
        for (const auto &[item, device] : station.devices)
            if (isSelected(selection, device)) {
                lines.push_back({&name, state, &device.line});
                anyDevice = true;
            }
        if (!anyDevice && selection.where.empty())
            lines.push_back({&name, state, nullptr});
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

namespace {

const std::string kStateTexts[] = {"online", "offline", "unknown"};

const std::string *stateString(const char *state) {
    for (const std::string &known : kStateTexts)
        if (known == state)
            return &known;
    return &kStateTexts[2];
}

void appendMember(std::string &text, std::string_view key, const std::string *value, bool last) {
    text += "    \"";
    text += key;
    text += "\": ";
    if (value == nullptr)
        text += "null";
    else
        appendJsonString(text, *value);
    text += last ? "\n" : ",\n";
}

// Lines [begin, end) as elements of the array, each followed by ",\n" but the array's last.
void appendElements(std::string &text, const std::vector<LabLine> &lines, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        const LabLine &line = lines[i];
        text += "  {\n";
        appendMember(text, "station", line.station, false);
        appendMember(text, "state", stateString(line.state), false);
        for (size_t c = 0; c < kInventoryColumns.size(); ++c)
            appendMember(text, columnName(kInventoryColumns[c]), line.device ? &(*line.device)[c] : nullptr,
                         c + 1 == kInventoryColumns.size());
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
    for (size_t start = 0; start < lines.size(); start += kPieces * kLinesPerPiece) {
        const auto format = [&](size_t piece) {
            const size_t begin = std::min(lines.size(), start + piece * kLinesPerPiece);
            pieces[piece].clear();
            appendElements(pieces[piece], lines, begin, std::min(lines.size(), begin + kLinesPerPiece));
        };
        std::array<std::thread, kPieces - 1> helpers;
        std::array<std::exception_ptr, kPieces> failures{};
        for (size_t piece = 1; piece < kPieces && start + piece * kLinesPerPiece < lines.size(); ++piece)
            helpers[piece - 1] = std::thread([&, piece] {
                try {
                    format(piece);
                } catch (...) {
                    failures[piece] = std::current_exception();
                }
            });
        try {
            format(0);
        } catch (...) {
            failures[0] = std::current_exception();
        }
        for (std::thread &helper : helpers)
            if (helper.joinable())
                helper.join();
        for (const std::exception_ptr &failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        for (size_t piece = 0; piece < kPieces && start + piece * kLinesPerPiece < lines.size(); ++piece)
            out << pieces[piece];
    }
    out << "]\n";
}

void printLabChange(std::ostream &out, const ShownChange &change, const std::string &time, bool json) {
    if (json) {
        Json line{{"event", changeName(change.kind)}, {"station", change.station}, {"time", time}};
        if (change.kind == ShownChange::Kind::Arrival || change.kind == ShownChange::Kind::Removal)
            line["item"] = change.item;
        if (change.kind == ShownChange::Kind::Arrival) {
            Json device = Json::object();
            for (size_t i = 0; i < kInventoryColumns.size(); ++i)
                device[std::string(columnName(kInventoryColumns[i]))] = (*change.line)[i];
            line["device"] = std::move(device);
        }
        out << jsonText(line) << std::endl;
        return;
    }
    out << time << "  " << terminalText(change.station, kTableCellWidth) << "  " << changeName(change.kind);
    if (change.kind == ShownChange::Kind::Arrival || change.kind == ShownChange::Kind::Removal)
        out << "  " << terminalText(change.item, kTableCellWidth);
    if (change.kind == ShownChange::Kind::Arrival) {
        for (InventoryColumn column : {InventoryColumn::Product, InventoryColumn::Serial})
            if (!(*change.line)[columnIndex(column)].empty())
                out << "  " << terminalText((*change.line)[columnIndex(column)], kTableCellWidth);
    }
    out << std::endl;
}

} // namespace kxsys::lab
