#include "report/InventoryOutput.h"

#include "report/Inventory.h"

#include <algorithm>

namespace kxsys {
namespace {

using Line = std::array<std::string, kInventoryColumns.size()>;

Line headerLine() {
    Line line;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        line[i] = std::string(columnName(kInventoryColumns[i]));
    return line;
}

Line lineOf(const DeviceRecord &device) {
    Line line;
    for (size_t i = 0; i < kInventoryColumns.size(); ++i)
        line[i] = columnText(device, kInventoryColumns[i]);
    return line;
}

// Characters, not bytes, so that a name with accents lines up: UTF-8 continuation bytes take no room.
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

void printCsvLine(std::ostream &out, const Line &line) {
    for (size_t i = 0; i < line.size(); ++i)
        out << (i > 0 ? "," : "") << csvField(line[i]);
    out << '\n';
}

} // namespace

void printInventoryTable(std::ostream &out, const std::vector<DeviceRecord> &devices) {
    std::vector<Line> lines{headerLine()};
    for (const DeviceRecord &device : devices)
        lines.push_back(lineOf(device));
    std::array<size_t, kInventoryColumns.size()> widths{};
    for (const Line &line : lines)
        for (size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(line[i]));
    for (const Line &line : lines) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size())
                text += std::string(widths[i] - displayWidth(line[i]) + 2, ' ');
        }
        text.erase(text.find_last_not_of(' ') + 1); // an empty last column leaves no trailing blanks
        out << text << '\n';
    }
}

void printInventoryCsv(std::ostream &out, const std::vector<DeviceRecord> &devices) {
    printCsvLine(out, headerLine());
    for (const DeviceRecord &device : devices)
        printCsvLine(out, lineOf(device));
}

Json inventoryJson(const std::vector<DeviceRecord> &devices) {
    Json list = Json::array();
    for (const DeviceRecord &device : devices) {
        Json row = Json::object();
        for (InventoryColumn column : kInventoryColumns)
            row[std::string(columnName(column))] = columnText(device, column);
        list.push_back(std::move(row));
    }
    return list;
}

} // namespace kxsys
