/*
 * Prints the lab's devices as a table, CSV or JSON, and single changes as they come. labLines
 * flattens the map of stations into lines, filtered by station and state; the printers take those
 * lines, with headerRow and rowOf giving table and CSV the same columns. The lines point into the
 * map instead of copying it, so they must be used before the stations change. printLabChange
 * stands apart and works from one LabChange.
 */
#include "lab/LabOutput.h"

#include <algorithm>

namespace kxsys::lab {
namespace {

// Station and state come before the inventory columns: the same 2 that headerRow and rowOf add to
// an index.
constexpr size_t kLabColumns = 2 + kInventoryColumns.size();
using Row = std::array<std::string, kLabColumns>;

// An empty list of wanted values sets no condition and lets everything through.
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
        std::copy(line.device->begin(), line.device->end(), row.begin() + 2);
    return row;
}

// Counts the bytes that do not continue a UTF-8 sequence: "é" is two bytes, C3 A9, but counts 1,
// so the padding after it comes out right.
size_t displayWidth(const std::string &text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

// Quotes a field only when a comma, a quote or a line break asks for it, and doubles the quotes
// inside: 5" becomes "5""".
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
    row["station"] = *line.station;
    row["state"] = line.state;
    // null tells a station without devices from a device whose column is empty, which gives an
    // empty string.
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

// A column not in the list gives the list's size, so the result may be used as an index only for
// listed columns.
size_t columnIndex(InventoryColumn column) {
    return size_t(std::find(kInventoryColumns.begin(), kInventoryColumns.end(), column) - kInventoryColumns.begin());
}

} // namespace

std::vector<LabLine> labLines(const std::map<std::string, StationView> &stations, const LabSelection &selection) {
    std::vector<LabLine> lines;
    for (const auto &[name, station] : stations) {
        const char *state = stateText(station);
        if (!admits(selection.stations, name) || !admits(selection.states, std::string(state)))
            continue;
        for (const auto &[item, device] : station.devices)
            lines.push_back({&name, state, &device});
        // A station has no devices here also when those present fail the conditions.
        if (station.devices.empty() && selection.showEmptyStations)
            lines.push_back({&name, state, nullptr});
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
            // In a column 8 wide, a cell of width 5 is followed by 3 + 2 = 5 spaces; the last
            // column gets none.
            if (i + 1 < row.size())
                text.append(widths[i] - displayWidth(row[i]) + 2, ' ');
        }
        // Empty cells at the end leave padding, which is cut here. For a row of spaces alone
        // find_last_not_of gives npos, and npos + 1 is 0, so the whole text goes.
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

namespace {

// A JSON string as the JSON library writes it (the texts came from its parser: valid UTF-8).
void appendJsonString(std::string &out, const std::string &text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // For a"b the quote at index 1 flushes the a and moves plain to 2; the append after the loop
    // adds the b.
    size_t plain = 0; // the start of the run of characters that need no escape
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out.append(text, plain, std::string::npos);
    out += '"';
}

} // namespace

// Written out directly, as labJson(lines).dump(2) would: a lab of a hundred thousand devices
// is never one document in memory.
void writeLabJson(std::ostream &out, const std::vector<LabLine> &lines) {
    // dump(2) writes an empty array as [] on one line, which the bracket lines below would not
    // give.
    if (lines.empty()) {
        out << "[]\n";
        return;
    }
    std::string text;
    // The key goes in without escaping, so a column name must hold no quote, backslash or control
    // character.
    const auto member = [&text](std::string_view key, const std::string *value, bool last) {
        text += "    \"";
        text += key;
        text += "\": ";
        if (value == nullptr)
            text += "null";
        else
            appendJsonString(text, *value);
        text += last ? "\n" : ",\n";
    };
    const std::string states[] = {"online", "offline", "unknown"};
    // member takes a std::string pointer, but a line's state is a C string: this finds the equal
    // text in states, which lives until the function ends. Any other text is written as unknown.
    const auto stateString = [&states](const char *state) {
        for (const std::string &known : states)
            if (known == state)
                return &known;
        return &states[2];
    };
    out << "[\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        const LabLine &line = lines[i];
        // Starting the text anew for each line keeps one object in memory at a time.
        text = "  {\n";
        member("station", line.station, false);
        member("state", stateString(line.state), false);
        for (size_t c = 0; c < kInventoryColumns.size(); ++c)
            member(columnName(kInventoryColumns[c]), line.device ? &(*line.device)[c] : nullptr,
                   c + 1 == kInventoryColumns.size());
        text += i + 1 < lines.size() ? "  },\n" : "  }\n";
        out << text;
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
        // std::endl flushes, so that a reader on a pipe gets each change at once.
        out << line.dump() << std::endl;
        return;
    }
    out << time << "  " << change.station << "  " << changeName(change.kind);
    if (change.kind == LabChange::Kind::Arrival || change.kind == LabChange::Kind::Removal)
        out << "  " << change.item;
    if (change.kind == LabChange::Kind::Arrival) {
        // The text form names an arrival by these two columns alone; an empty one is left out with
        // its separator.
        for (InventoryColumn column : {InventoryColumn::Product, InventoryColumn::Serial})
            if (!change.line[columnIndex(column)].empty())
                out << "  " << change.line[columnIndex(column)];
    }
    out << std::endl;
}

} // namespace kxsys::lab
