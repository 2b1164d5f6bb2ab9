// kxsys list: the item names of the devices reported.
#include "commands/Command.h"
#include "commands/NoDeviceMeets.h"
#include "filter/WhereOption.h"
#include "report/DeviceReading.h"
#include "report/JsonOutput.h"
#include "text/JsonText.h"
#include "text/TerminalText.h"

namespace kxsys {
namespace {

// Without conditions the names come from EnumItemNames; with them each device's properties are needed.
std::vector<std::string> namesToList(ExpertSession &session, const std::vector<WhereCondition> &where) {
    // The short way: no device's properties are read when nothing has to be tested.
    if (where.empty())
        return session.itemNames();
    std::vector<std::string> names;
    // Every device is read with its properties and then filtered. The names keep the order of the
    // report, since devicesMeeting does not reorder what it leaves.
    for (const DeviceRecord &device : devicesMeeting(where, reportAll(session)))
        names.push_back(device.item);
    return names;
}

// Conditions are parsed once here, not at each run, and captured by value so that they outlive the
// invocation.
CommandRun prepare(const Invocation &invocation) {
    return [where = whereConditions(invocation)](CommandContext &context) {
        const std::vector<std::string> names = namesToList(context.session(), where);
        // Three devices of which none meets --where end here, with the status from noDeviceMeets.
        // An expert that reports no devices, asked without conditions, passes on and gets status
        // 0.
        if (names.empty() && !where.empty())
            return noDeviceMeets(context);
        if (context.invocation.json) {
            context.out << jsonText(Json(names), 2) << '\n';
            return 0;
        }
        // An empty list prints no line at all. Names pass through terminalText here, while the
        // JSON branch gives them to the JSON writer as they are.
        for (const std::string &name : names)
            context.out << terminalText(name) << '\n';
        return 0;
    };
}

} // namespace

extern const Command listCommand = Command::named("list")
    .withSummary("the item names of the devices reported")
    .withPage(R"(Usage: kxsys list [OPTIONS] [--where NAME=VALUE]...

Prints the item name of every device the expert reports, one a line: the
device's 32-bit identifier as eight lower-case hexadecimal digits. With
--json: an array of names.

Exits with status 1, printing nothing on standard output, when --where
leaves no device.
)")
    .withOptions({&kWhereOption})
    .preparedBy(prepare);

} // namespace kxsys
