// kxsys get NAME: one device, by item name.
#include "commands/Command.h"
#include "report/DeviceReading.h"
#include "report/JsonOutput.h"
#include "report/TableOutput.h"
#include "text/JsonText.h"

namespace kxsys {
namespace {

// The argument is dereferenced unchecked, so the caller must have made sure it is present. The
// closure keeps its own copy of the name.
CommandRun prepare(const Invocation &invocation) {
    return [itemName = *invocation.argument](CommandContext &context) {
        // No status is tested here: a normal return from deviceNamed counts as a device found.
        const DeviceRecord device = deviceNamed(context.session(), itemName);
        if (context.invocation.json)
            context.out << jsonText(deviceJson(device), 2) << '\n';
        else
            printDevice(context.out, device);
        return 0;
    };
}

} // namespace

// A const object at namespace scope has internal linkage by default; extern lets the command table
// refer to this one by name.
extern const Command getCommand = Command::named("get")
    .withArgument("NAME", "an item name")
    .withSummary("one device, by item name (such as 00001a2b)")
    .withPage(R"(Usage: kxsys get NAME [OPTIONS]

Prints one device, looked up by its item name (GetItemProperties). The name
is read as hexadecimal, so 1a2b, 0x1A2B and 00001a2b are the same device;
the output names it by its own item name, 00001a2b. Exits with status 1 and
"no device with that item name" when none matches. With --json:
  {"item": "00001a2b", "properties": {...}}
)")
    .preparedBy(prepare);

} // namespace kxsys
