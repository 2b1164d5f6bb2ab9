#include "commands/Commands.h"

#include "report/JsonOutput.h"

namespace kxsys {

int runList(ExpertSession &session, const Options &options, std::ostream &out) {
    const std::vector<std::string> names = session.itemNames();
    if (options.json) {
        out << Json(names).dump(2) << '\n';
        return 0;
    }
    for (const std::string &name : names)
        out << name << '\n';
    return 0;
}

} // namespace kxsys
