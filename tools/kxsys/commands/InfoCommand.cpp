/*
 * Reads the expert's identity once and prints it as indented JSON or through printIdentity, then
 * returns 0.
 */
#include "commands/Commands.h"

#include "report/JsonOutput.h"
#include "report/TableOutput.h"

namespace kxsys {

int runInfo(ExpertSession &session, const Options &options, std::ostream &out) {
    const ExpertIdentity identity = session.identity();
    if (options.json)
        out << identityJson(identity).dump(2) << '\n';
    else
        printIdentity(out, identity);
    return 0;
}

} // namespace kxsys
