/*
 * Reports all devices, keeps those that meet the conditions and prints them in one format; JSON
 * wins when both json and csv are set.
 */
#include "commands/Commands.h"

#include "report/InventoryOutput.h"

namespace kxsys {

int runInventory(ExpertSession &session, const Options &options, std::ostream &out) {
    const std::vector<DeviceRecord> devices = devicesMeeting(options.where, session.reportAll());
    if (options.json)
        out << inventoryJson(devices).dump(2) << '\n';
    else if (options.csv)
        printInventoryCsv(out, devices);
    else
        printInventoryTable(out, devices);
    return 0;
}

} // namespace kxsys
