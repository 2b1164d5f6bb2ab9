// kxsys info: who the expert is.
#include "commands/Command.h"
#include "host/ExpertSession.h"
#include "report/JsonOutput.h"
#include "report/TableOutput.h"
#include "text/JsonText.h"

namespace kxsys {
namespace {

// Reads the identity once, so the JSON and the table forms print the same values. The status is 0
// on each path that returns; a failure in session() or identity() would have to arrive as an
// exception.
int run(CommandContext &context) {
    const ExpertIdentity identity = context.session().identity();
    if (context.invocation.json)
        context.out << jsonText(identityJson(identity), 2) << '\n';
    else
        printIdentity(context.out, identity);
    return 0;
}

// The invocation is ignored here because run reads the json flag from the context.
CommandRun prepare(const Invocation &) { return run; }

} // namespace

// A const at namespace scope is local to its file unless declared extern, so the keyword is what
// lets other files refer to this command.
extern const Command infoCommand = Command::named("info")
    .withSummary("the expert's identifier, display name, short name and version")
    .withPage(R"(Usage: kxsys info [OPTIONS]

Prints the expert's identifier, display name, short name and version (the
runtime library's version). With --json: {"id", "name", "shortName", "version"}.
)")
    .preparedBy(prepare);

} // namespace kxsys
