/*
 * Prints the devices that meet the conditions. An empty result gets its own sentence only when
 * conditions were given, and JSON output keeps its usual form even then.
 */
#include "commands/Commands.h"

#include "report/JsonOutput.h"
#include "report/TableOutput.h"

namespace kxsys {

int runReport(ExpertSession &session, const Options &options, std::ostream &out) {
    const std::vector<DeviceRecord> devices = devicesMeeting(options.where, session.reportAll());
    if (options.json)
        out << reportJson(session.identity(), devices).dump(2) << '\n';
    else if (devices.empty() && !options.where.empty())
        out << "No reported device meets the --where conditions.\n";
    else
        printDevices(out, devices);
    return 0;
}

} // namespace kxsys
