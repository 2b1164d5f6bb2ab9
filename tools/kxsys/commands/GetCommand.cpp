/*
 * Fetches the one device named by itemName and prints it as indented JSON or through printDevice,
 * then returns 0.
 */
#include "commands/Commands.h"

#include "report/JsonOutput.h"
#include "report/TableOutput.h"

namespace kxsys {

int runGet(ExpertSession &session, const Options &options, std::ostream &out) {
    const DeviceRecord device = session.device(options.itemName);
    if (options.json)
        out << deviceJson(device).dump(2) << '\n';
    else
        printDevice(out, device);
    return 0;
}

} // namespace kxsys
