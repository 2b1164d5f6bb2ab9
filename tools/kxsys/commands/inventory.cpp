// kxsys inventory: one line per device, for asset lists and spreadsheets.
#include "KxsysError.h"
#include "commands/Command.h"
#include "commands/NoDeviceMeets.h"
#include "filter/WhereOption.h"
#include "report/DeviceReading.h"
#include "report/InventoryOutput.h"
#include "text/JsonText.h"

namespace kxsys {
namespace {

// Only the address of this option goes into the command below, so it needs static lifetime. The
// false matches its use as a bare flag: prepare asks has() and reads no value.
const CommandOption kCsvOption{"--csv", false, R"(
  --csv            print CSV instead of a table
)"};

// Works in two steps: the options are read and checked now, and the returned function opens the
// session and prints. A wrong combination of options is therefore refused before the expert is
// asked for anything.
CommandRun prepare(const Invocation &invocation) {
    const bool csv = invocation.has(kCsvOption.name);
    // Without this check --json would silently win, since the run tests it before csv.
    if (csv && invocation.json)
        throw UsageError("choose one of --json and --csv");
    // The conditions are captured by value, as the returned function outlives this call and its
    // invocation reference.
    return [csv, where = whereConditions(invocation)](CommandContext &context) {
        const std::vector<DeviceRecord> devices = devicesMeeting(where, reportAll(context.session()));
        // An empty result counts as a failure only when conditions were given. With no devices and
        // no --where, the run goes on, prints an empty inventory and returns 0.
        if (devices.empty() && !where.empty())
            return noDeviceMeets(context);
        if (context.invocation.json)
            context.out << jsonText(inventoryJson(devices), 2) << '\n';
        else if (csv)
            printInventoryCsv(context.out, devices);
        else
            printInventoryTable(context.out, devices);
        return 0;
    };
}

} // namespace

extern const Command inventoryCommand = Command::named("inventory")
    .withSummary("one line per device: item, bus, vendor, product, serial, location")
    .withPage(R"text(Usage: kxsys inventory [OPTIONS] [--json | --csv] [--where NAME=VALUE]...

Prints one line per reported device, for asset lists and spreadsheets: its
item name, bus, vendor and product (names, with the numbers the device has,
"Varnholt (0x1D7A)"), serial number and location (PCI "3/0/0", USB
"0x00140000", "chassis 1"), as an aligned table with a header line. With
--csv: the same as CSV with a header line; with --json: an array of
{"item", "bus", "vendor", "product", "serial", "location"} objects. CSV and
JSON add vendor_id, vendor_name, product_id and product_name, so that a
spreadsheet sorts by number or name (ids as "0x1D7A" in CSV, numbers in JSON;
empty or null when the device has none).

Exits with status 1, printing nothing on standard output, when --where
leaves no device.
)text")
    .withOptions({&kCsvOption, &kWhereOption})
    .preparedBy(prepare);

} // namespace kxsys
