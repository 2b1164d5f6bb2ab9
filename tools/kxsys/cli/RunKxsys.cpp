#include "cli/RunKxsys.h"

#include "KxsysError.h"
#include "cli/CommandLine.h"
#include "cli/HelpText.h"

namespace kxsys {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

int run(const Invocation &invocation, std::ostream &out, std::ostream &err) {
    if (invocation.help) {
        out << helpText(invocation.command);
        return kSuccess;
    }
    const CommandRun command = prepareCommand(invocation);
    CommandContext context(invocation, out, err);
    const int status = command(context);
    out.flush();
    return status;
}

} // namespace

int runKxsys(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err) {
    try {
        return run(parseCommandLine(arguments), out, err);
    } catch (const UsageError &error) {
        err << "kxsys: " << error.what() << '\n' << usageHint() << '\n';
        return kUsage;
    } catch (const std::bad_alloc &) {
        err << "kxsys: out of memory\n";
        return kFailure;
    } catch (const std::exception &error) {
        err << "kxsys: " << error.what() << '\n';
        return kFailure;
    }
}

} // namespace kxsys
