#include "commands/Commands.h"

#include "report/JsonOutput.h"

namespace kxsys {
namespace {

// Without conditions the names come from EnumItemNames; with them each device's properties are needed.
std::vector<std::string> namesToList(ExpertSession &session, const Options &options) {
    if (options.where.empty())
        return session.itemNames();
    std::vector<std::string> names;
    for (const DeviceRecord &device : devicesMeeting(options.where, session.reportAll()))
        names.push_back(device.item);
    return names;
}

} // namespace

int runList(ExpertSession &session, const Options &options, std::ostream &out) {
    const std::vector<std::string> names = namesToList(session, options);
    if (options.json) {
        out << Json(names).dump(2) << '\n';
        return 0;
    }
    for (const std::string &name : names)
        out << name << '\n';
    return 0;
}

} // namespace kxsys
