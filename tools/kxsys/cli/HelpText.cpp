#include "cli/HelpText.h"

namespace kxsys {
namespace {

const char kCommonOptions[] = R"(
Options for every command:
  --module PATH    the module to load (default: the module beside kxsys,
                   libzuvornsys.so or zuvornsys.dll)
  --devices FILE   the simulated runtime's device file for this run; without it,
                   ZUVORNU_DEVICES if set, else the bundled examples/lab.json
  --json           print JSON instead of a table
  -h, --help       explain the command
)";

const char kOverview[] = R"(Usage: kxsys [OPTIONS] COMMAND [ARGUMENTS]

Loads the zuvornsys expert module the way a host framework does, starts it and
shows what it reports about the devices present.

Commands:
  info             the expert's identifier, display name, short name and version
  list             the item names of the devices reported
  report           every device with all its properties
  inventory        one line per device: item, bus, vendor, product, serial, location
  get NAME         one device, by item name (such as 00001a2b)
  watch            print devices as they arrive and leave, until Ctrl-C

Run 'kxsys COMMAND --help' for the options of one command.

Exit status: 0 success, 1 an operation or the setup failed, 2 a usage error.
)";

const char kInfo[] = R"(Usage: kxsys info [OPTIONS]

Prints the expert's identifier, display name, short name and version (the
runtime library's version). With --json: {"id", "name", "shortName", "version"}.
)";

const char kWhere[] = R"(
  --where NAME=VALUE
                   show only the devices whose property NAME has the value
                   VALUE; repeat it and every condition must hold. NAME is a
                   tag name as report prints it (kTagVendorId) or a column of
                   inventory (item, bus, vendor, product, serial, location).
                   VALUE is read as the tag's type reads it: numbers in
                   decimal or 0x hex, true or false, texts exactly; vendor
                   and product take the name or the number, bus a name (pci,
                   usb, ...) or the class number, item any spelling of it.
)";

const char kList[] = R"(Usage: kxsys list [OPTIONS] [--where NAME=VALUE]...

Prints the item name of every device the expert reports, one a line: the
device's 32-bit identifier as eight lower-case hexadecimal digits. With
--json: an array of names.
)";

const char kReport[] = R"(Usage: kxsys report [OPTIONS] [--where NAME=VALUE]...

Asks the expert for every device (ReportAllItems) and prints each with all
its properties: tag name, value type and value. With --json:
  {"expert": {...}, "devices": [{"item": "00001a2b", "properties": {...}}]}
Booleans and numbers are JSON booleans and numbers, identifiers "{...}"
strings, timestamps ISO 8601 strings; an unknown tag appears under its
hexadecimal number.
)";

const char kInventory[] = R"text(Usage: kxsys inventory [OPTIONS] [--json | --csv] [--where NAME=VALUE]...

Prints one line per reported device, for asset lists and spreadsheets: its
item name, bus, vendor and product (names, with the numbers the device has,
"Varnholt (0x1D7A)"), serial number and location (PCI "3/0/0", USB
"0x00140000", "chassis 1"), as an aligned table with a header line. With
--csv: the same as CSV with a header line; with --json: an array of
{"item", "bus", "vendor", "product", "serial", "location"} objects.

  --csv            print CSV instead of a table
)text";

const char kGet[] = R"(Usage: kxsys get NAME [OPTIONS]

Prints one device, looked up by its item name (GetItemProperties). The name
is read as hexadecimal, so 1a2b, 0x1A2B and 00001a2b are the same device;
the output names it by its own item name, 00001a2b. Exits with status 1 and
"no device with that item name" when none matches. With --json:
  {"item": "00001a2b", "properties": {...}}
)";

const char kWatch[] = R"(Usage: kxsys watch [OPTIONS] [--for SECONDS] [--where NAME=VALUE]...

Advises a plug-and-play sink and prints every arrival and removal as it
happens: the time, the kind, the item name and, for an arrival, the device's
properties. Ends on Ctrl-C or after --for SECONDS, withdrawing the sink and
stopping the expert. With --json: one JSON object a line, each with "event"
("watching", "arrival", "removal" or "stopped"), "time" and, for a device,
"item" (and "properties" on arrival).

  --for SECONDS    stop after this many seconds (a positive number)

With --where, only arrivals whose properties meet every condition are shown,
and removals of the devices that met them.

To see changes, edit the device file in another terminal while this runs:
the simulated runtime notices the change on its own.
)";

} // namespace

std::string helpText(Command command) {
    switch (command) {
    case Command::Info: return std::string(kInfo) + kCommonOptions;
    case Command::List: return std::string(kList) + kWhere + kCommonOptions;
    case Command::Report: return std::string(kReport) + kWhere + kCommonOptions;
    case Command::Inventory: return std::string(kInventory) + kWhere + kCommonOptions;
    case Command::Get: return std::string(kGet) + kCommonOptions;
    case Command::Watch: return std::string(kWatch) + kWhere + kCommonOptions;
    case Command::None: break;
    }
    return std::string(kOverview) + kCommonOptions;
}

std::string usageHint() { return "Try 'kxsys --help'."; }

} // namespace kxsys
