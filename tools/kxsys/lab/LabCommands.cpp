/*
 * Runs one of the two lab commands and turns its outcome into an exit status. runLabCommand wraps
 * run, which parses the arguments, answers a help request and otherwise hands over to the command.
 */
#include "lab/LabCommands.h"

#include "KxsysError.h"
#include "cli/HelpText.h"
#include "lab/PublishStation.h"
#include "lab/ShowLab.h"

namespace kxsys::lab {
namespace {

// Any name but "publish" is run as "lab", so callers ask isLabCommand first.
int run(const std::string &name, const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err) {
    if (name == "publish") {
        const PublishOptions options = parsePublishOptions(arguments);
        if (options.help) {
            out << publishHelp();
            return 0;
        }
        return publishStation(options, out, err);
    }
    const LabOptions options = parseLabOptions(arguments);
    if (options.help) {
        out << labHelp();
        return 0;
    }
    return showLab(options, out, err);
}

} // namespace

bool isLabCommand(const std::string &name) { return name == "publish" || name == "lab"; }

int runLabCommand(const std::string &name, const std::vector<std::string> &arguments, std::ostream &out,
                  std::ostream &err) {
    // Order matters here: std::bad_alloc is a std::exception, so the general handler must come
    // last. Only a UsageError gives 2 and the usage hint.
    try {
        return run(name, arguments, out, err);
    } catch (const UsageError &error) {
        err << "kxsys: " << error.what() << '\n' << usageHint() << '\n';
        return 2;
    } catch (const std::bad_alloc &) {
        err << "kxsys: out of memory\n";
        return 1;
    } catch (const std::exception &error) {
        err << "kxsys: " << error.what() << '\n';
        return 1;
    }
}

} // namespace kxsys::lab
