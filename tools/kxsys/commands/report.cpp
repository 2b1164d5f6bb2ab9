// kxsys report: every device with all its properties.
#include "commands/Command.h"
#include "commands/NoDeviceMeets.h"
#include "filter/WhereOption.h"
#include "report/DeviceReading.h"
#include "report/JsonOutput.h"
#include "report/TableOutput.h"
#include "text/JsonText.h"

namespace kxsys {
namespace {

// Reads the conditions first and leaves the session to the returned function, which reads all
// devices, filters them and prints the rest in one form.
CommandRun prepare(const Invocation &invocation) {
    return [where = whereConditions(invocation)](CommandContext &context) {
        // Kept as a reference because the JSON form uses the session twice: for the devices and
        // for the expert's identity.
        ExpertSession &session = context.session();
        const std::vector<DeviceRecord> devices = devicesMeeting(where, reportAll(session));
        // Must come before any output, so that a filter leaving no device prints nothing on
        // standard output. Without conditions an empty report is a valid answer with status 0.
        if (devices.empty() && !where.empty())
            return noDeviceMeets(context);
        // The identity is asked for only in the JSON form; the table shows devices alone.
        if (context.invocation.json)
            context.out << jsonText(reportJson(session.identity(), devices), 2) << '\n';
        else
            printDevices(context.out, devices);
        return 0;
    };
}

} // namespace

extern const Command reportCommand = Command::named("report")
    .withSummary("every device with all its properties")
    .withPage(R"(Usage: kxsys report [OPTIONS] [--where NAME=VALUE]...

Asks the expert for every device (ReportAllItems) and prints each with all
its properties: tag name, value type and value. With --json:
  {"expert": {...}, "devices": [{"item": "00001a2b", "properties": {...}}]}
Booleans and numbers are JSON booleans and numbers, identifiers "{...}"
strings, timestamps ISO 8601 strings; an unknown tag appears under its
hexadecimal number.

Exits with status 1, printing nothing on standard output, when --where
leaves no device.
)")
    .withOptions({&kWhereOption})
    .preparedBy(prepare);

} // namespace kxsys
