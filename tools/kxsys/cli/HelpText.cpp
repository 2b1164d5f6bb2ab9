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
  get NAME         one device, by item name (such as 00001a2b)
  watch            print devices as they arrive and leave, until Ctrl-C

Run 'kxsys COMMAND --help' for the options of one command.

Exit status: 0 success, 1 an operation or the setup failed, 2 a usage error.
)";

const char kInfo[] = R"(Usage: kxsys info [OPTIONS]

Prints the expert's identifier, display name, short name and version (the
runtime library's version). With --json: {"id", "name", "shortName", "version"}.
)";

const char kList[] = R"(Usage: kxsys list [OPTIONS]

Prints the item name of every device the expert reports, one a line: the
device's 32-bit identifier as eight lower-case hexadecimal digits. With
--json: an array of names.
)";

const char kReport[] = R"(Usage: kxsys report [OPTIONS]

Asks the expert for every device (ReportAllItems) and prints each with all
its properties: tag name, value type and value. With --json:
  {"expert": {...}, "devices": [{"item": "00001a2b", "properties": {...}}]}
Booleans and numbers are JSON booleans and numbers, identifiers "{...}"
strings, timestamps ISO 8601 strings; an unknown tag appears under its
hexadecimal number.
)";

const char kGet[] = R"(Usage: kxsys get NAME [OPTIONS]

Prints one device, looked up by its item name (GetItemProperties). Exits
with status 1 and "no device with that item name" when none matches. With
--json: {"item": NAME, "properties": {...}}.
)";

const char kWatch[] = R"(Usage: kxsys watch [OPTIONS] [--for SECONDS]

Advises a plug-and-play sink and prints every arrival and removal as it
happens: the time, the kind, the item name and, for an arrival, the device's
properties. Ends on Ctrl-C or after --for SECONDS, withdrawing the sink and
stopping the expert. With --json: one JSON object a line, each with "event"
("watching", "arrival", "removal" or "stopped"), "time" and, for a device,
"item" (and "properties" on arrival).

  --for SECONDS    stop after this many seconds (a positive number)

To see changes, edit the device file in another terminal while this runs:
the simulated runtime notices the change on its own.
)";

} // namespace

std::string helpText(Command command) {
    switch (command) {
    case Command::Info: return std::string(kInfo) + kCommonOptions;
    case Command::List: return std::string(kList) + kCommonOptions;
    case Command::Report: return std::string(kReport) + kCommonOptions;
    case Command::Get: return std::string(kGet) + kCommonOptions;
    case Command::Watch: return std::string(kWatch) + kCommonOptions;
    case Command::None: break;
    }
    return std::string(kOverview) + kCommonOptions;
}

std::string usageHint() { return "Try 'kxsys --help'."; }

} // namespace kxsys
