/*
 * Runs one invocation from arguments to exit status and is where exceptions become messages on the
 * error stream. The path is parse, prepare, run, then flush, and a failure at any step ends in one
 * of the handlers below.
 */
#include "cli/RunKxsys.h"

#include "KxsysError.h"
#include "cli/CommandLine.h"
#include "cli/HelpText.h"
#include "commands/CommandTable.h"
#include "host/StandardOutput.h"
#include "text/TerminalText.h"

namespace kxsys {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Everything written must have reached the file: a cut output with status 0 is lost data.
void finishOutput(std::ostream &out) {
    // Buffered text may fail only when it is flushed, so the stream's state is tested afterwards.
    out.flush();
    if (!out.good() && !readerWentAway(out))
        throw OutputFailed("cannot write the output: " + outputFailure(out));
}

int run(const Invocation &invocation, std::ostream &out, std::ostream &err) {
    // Version is tested first, so it wins when both it and help are given.
    if (invocation.version) {
        out << versionText();
    } else if (invocation.help) {
        out << helpText(commandNamed(invocation.command));
    } else {
        const CommandRun command = prepareCommand(invocation);
        CommandContext context(invocation, out, err);
        const int status = command(context);
        // Comes before the return so that a failed write replaces the command's own status with 1.
        finishOutput(out);
        return status;
    }
    finishOutput(out);
    return kSuccess;
}

} // namespace

int runKxsys(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err) {
    try {
        // UsageError and bad_alloc both derive from std::exception, so their handlers must stand
        // before the general one.
        return run(parseCommandLine(arguments), out, err);
    } catch (const UsageError &error) {
        err << "kxsys: " << terminalText(error.what()) << '\n' << usageHint(error.command()) << '\n';
        return kUsage;
    } catch (const std::bad_alloc &) {
        err << "kxsys: out of memory\n";
        return kFailure;
    } catch (const std::exception &error) {
        err << "kxsys: " << terminalText(error.what()) << '\n';
        return kFailure;
    }
}

} // namespace kxsys
