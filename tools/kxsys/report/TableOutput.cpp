#include "report/TableOutput.h"

#include "report/TagNames.h"
#include "report/ValueText.h"
#include "text/TerminalText.h"

#include <algorithm>
#include <iomanip>

namespace kxsys {
namespace {

// A value is cut to this many characters here; --json holds it whole.
constexpr size_t kValueWidth = 200;

struct Row {
    std::string name, type, value;
};

std::vector<Row> rowsOf(const DeviceRecord &device) {
    std::vector<Row> rows;
    for (const Property &property : device.properties)
        rows.push_back({tagName(property.tag), typeName(property.type), terminalText(valueText(property.value), kValueWidth)});
    return rows;
}

// The pointer to member selects the column, so one function measures both names and types; no rows
// give width 0. Sizes are in bytes, which is also how setw pads a std::string.
size_t widest(const std::vector<Row> &rows, std::string Row::*column) {
    size_t width = 0;
    for (const Row &row : rows)
        width = std::max(width, (row.*column).size());
    return width;
}

} // namespace

void printIdentity(std::ostream &out, const ExpertIdentity &identity) {
    out << "Expert      " << terminalText(identity.id) << '\n'
        << "Name        " << terminalText(identity.name, kValueWidth) << '\n'
        << "Short name  " << terminalText(identity.shortName, kValueWidth) << '\n'
        << "Version     " << terminalText(identity.version, kValueWidth) << '\n';
}

void printProperties(std::ostream &out, const DeviceRecord &device) {
    const std::vector<Row> rows = rowsOf(device);
    const size_t nameWidth = widest(rows, &Row::name);
    const size_t typeWidth = widest(rows, &Row::type);
    // The value comes last and is neither measured nor padded. Beside kTagVendorName (14
    // characters), kTagVendorId (12) gets two blanks of padding and two of separation.
    for (const Row &row : rows)
        out << "  " << std::left << std::setw(static_cast<int>(nameWidth)) << row.name << "  "
            << std::setw(static_cast<int>(typeWidth)) << row.type << "  " << row.value << '\n';
}

void printDevice(std::ostream &out, const DeviceRecord &device) {
    out << "Device " << terminalText(device.item, kValueWidth) << '\n';
    printProperties(out, device);
}

void printDevices(std::ostream &out, const std::vector<DeviceRecord> &devices) {
    if (devices.empty()) {
        out << "No devices reported.\n";
        return;
    }
    for (size_t i = 0; i < devices.size(); ++i) {
        // The blank line goes between blocks, not after the last.
        if (i > 0)
            out << '\n';
        printDevice(out, devices[i]);
    }
}

} // namespace kxsys
