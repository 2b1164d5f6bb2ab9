/*
 * Writes device records as an aligned table, as CSV or as a JSON array. All three take the
 * readable columns from kInventoryColumns; CSV and JSON add the fields of kIdFields after them,
 * one table serving header, rows and inventoryIdTexts alike. A missing id is empty text in CSV and
 * null in JSON.
 */
#include "report/InventoryOutput.h"

#include "report/Inventory.h"
#include "report/TextColumns.h"

#include <algorithm>
#include <cstdio>

namespace kxsys {
namespace {

// Vendor and product apart, beside the readable columns, for the forms that programs and
// spreadsheets read: they sort and filter by the number or the name alone.
struct IdField {
    const char *name;
    ULONG tag;
    bool number;
};
// The order here is the order of the CSV columns and of the inventoryIdTexts array. A new entry
// needs kInventoryIdFields raised with it, or the static_assert below stops the build.
constexpr IdField kIdFields[] = {
    {"vendor_id", kTagVendorId, true},
    {"vendor_name", kTagVendorName, false},
    {"product_id", kTagProductId, true},
    {"product_name", kTagProductName, false},
};

std::string idFieldText(const DeviceRecord &device, const IdField &field) {
    if (field.number) {
        // A property of another type under this tag counts as missing, because findAs returns null
        // for it.
        const uint32_t *number = device.findAs<uint32_t>(field.tag);
        if (number == nullptr)
            return {};
        char text[16];
        // Padded to at least four digits: 0x12 becomes 0x0012. A wider number is written in full,
        // at most ten characters, which the buffer holds.
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(*number));
        return text;
    }
    const std::string *text = device.findAs<std::string>(field.tag);
    return text == nullptr ? std::string() : *text;
}

// Numbers stay numbers in JSON: the vendor that CSV shows as 0x1D7A is 7546 here.
Json idFieldJson(const DeviceRecord &device, const IdField &field) {
    if (field.number) {
        const uint32_t *number = device.findAs<uint32_t>(field.tag);
        return number == nullptr ? Json(nullptr) : Json(*number);
    }
    const std::string *text = device.findAs<std::string>(field.tag);
    return text == nullptr ? Json(nullptr) : Json(*text);
}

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

// The header and the rows both come through here, so the callers must pass idFields in the same
// order and number for the columns to line up.
void printCsvLine(std::ostream &out, const Line &line, const std::vector<std::string> &idFields) {
    for (size_t i = 0; i < line.size(); ++i)
        out << (i > 0 ? "," : "") << csvField(line[i]);
    for (const std::string &field : idFields)
        out << ',' << csvField(field);
    out << '\n';
}

} // namespace

std::array<std::string, kInventoryIdFields> inventoryIdTexts(const DeviceRecord &device) {
    static_assert(std::size(kIdFields) == kInventoryIdFields);
    std::array<std::string, kInventoryIdFields> texts;
    for (size_t i = 0; i < kInventoryIdFields; ++i)
        texts[i] = idFieldText(device, kIdFields[i]);
    return texts;
}

void printInventoryTable(std::ostream &out, const std::vector<DeviceRecord> &devices) {
    // The header is the first row, so an empty device list still prints the column names.
    std::vector<Line> lines{headerLine()};
    for (const DeviceRecord &device : devices)
        lines.push_back(lineOf(device));
    printAlignedRows(out, lines);
}

void printInventoryCsv(std::ostream &out, const std::vector<DeviceRecord> &devices) {
    std::vector<std::string> idHeader;
    for (const IdField &field : kIdFields)
        idHeader.push_back(field.name);
    printCsvLine(out, headerLine(), idHeader);
    for (const DeviceRecord &device : devices) {
        std::vector<std::string> ids;
        // A missing field is added as empty text, not left out, which keeps later fields under
        // their own headings.
        for (const IdField &field : kIdFields)
            ids.push_back(idFieldText(device, field));
        printCsvLine(out, lineOf(device), ids);
    }
}

Json inventoryJson(const std::vector<DeviceRecord> &devices) {
    Json list = Json::array();
    for (const DeviceRecord &device : devices) {
        Json row = Json::object();
        for (InventoryColumn column : kInventoryColumns)
            row[std::string(columnName(column))] = columnText(device, column);
        for (const IdField &field : kIdFields)
            row[field.name] = idFieldJson(device, field);
        list.push_back(std::move(row));
    }
    return list;
}

} // namespace kxsys
