/*
 * Turns an argument list into an exit status. Arguments are parsed first, and a request for help
 * is answered before anything is loaded. Otherwise the device file is settled, a session is built
 * and one command runs in it. Failures travel as exceptions to the outermost function, which alone
 * turns them into text on err and a status.
 */
#include "commands/RunKxsys.h"

#include "KxsysError.h"
#include "cli/CommandLine.h"
#include "cli/HelpText.h"
#include "commands/Commands.h"
#include "host/DeviceFile.h"
#include "host/Environment.h"

namespace kxsys {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

int runCommand(ExpertSession &session, const Options &options, std::ostream &out) {
    switch (options.command) {
    case Command::Info: return runInfo(session, options, out);
    case Command::List: return runList(session, options, out);
    case Command::Report: return runReport(session, options, out);
    case Command::Inventory: return runInventory(session, options, out);
    case Command::Get: return runGet(session, options, out);
    case Command::Watch: return runWatch(session, options, out);
    case Command::None: break;
    }
    // Only None gets here; the exception ends the run with the usage hint and status 2.
    throw UsageError("no command given");
}

// The runtime library reads its device file from the environment when it is loaded.
void prepareDeviceFile(const Options &options) {
    const std::string path = chooseDeviceFile(options.devicesPath);
    checkDeviceFile(path);
    setEnvironmentValue(kDevicesVariable, path);
}

int run(const Options &options, std::ostream &out) {
    if (options.help) {
        out << helpText(options.command);
        return kSuccess;
    }
    // Has to come before the session is constructed, since a variable set after the library has
    // loaded would go unread.
    prepareDeviceFile(options);
    ExpertSession session(options.modulePath.empty() ? defaultModulePath() : options.modulePath);
    const int status = runCommand(session, options, out);
    out.flush();
    return status;
}

} // namespace

int runKxsys(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err) {
    try {
        return run(parseCommandLine(arguments), out);
    } catch (const UsageError &error) {
        err << "kxsys: " << error.what() << '\n' << usageHint() << '\n';
        return kUsage;
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so its handler must stand before the general one,
        // or this fixed text would never be used.
        err << "kxsys: out of memory\n";
        return kFailure;
    } catch (const std::exception &error) {
        err << "kxsys: " << error.what() << '\n';
        return kFailure;
    }
}

} // namespace kxsys
