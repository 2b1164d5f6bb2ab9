// kxsys info: who the expert is.
#include "cli/Command.h"
#include "host/ExpertSession.h"
#include "report/JsonOutput.h"
#include "report/TableOutput.h"
#include "text/JsonText.h"

namespace kxsys {
namespace {

int run(CommandContext &context) {
    const ExpertIdentity identity = context.session().identity();
    if (context.invocation.json)
        context.out << jsonText(identityJson(identity), 2) << '\n';
    else
        printIdentity(context.out, identity);
    return 0;
}

CommandRun prepare(const Invocation &) { return run; }

} // namespace

extern const Command infoCommand{
    "info", "", "", "the expert's identifier, display name, short name and version",
    R"(Usage: kxsys info [OPTIONS]

Prints the expert's identifier, display name, short name and version (the
runtime library's version). With --json: {"id", "name", "shortName", "version"}.
)",
    {}, prepare};

} // namespace kxsys
