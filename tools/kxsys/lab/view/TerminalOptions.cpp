/*
 * Describes the lab view's --csv, --watch and --where options and reads them from a parsed
 * invocation. Output forms that exclude each other are refused with a UsageError before any
 * condition is read; the --where values are then sorted into station names, states and device
 * conditions.
 */
#include "lab/view/TerminalOptions.h"

#include "KxsysError.h"
#include "filter/WhereOption.h"
#include "lab/session/BrokerOptions.h"

namespace kxsys::lab {
namespace {

const CommandOption kLabCsvOption{"--csv", false, R"(
  --csv            print CSV instead of a table
)"};
const CommandOption kLabWatchOption{"--watch", false, R"(
  --watch          print arrivals, removals and stations going online and
                   offline as they come, one line each, until Ctrl-C
)"};
const CommandOption kLabWhereOption{"--where", true, R"(
  --where NAME=VALUE
                   show only what meets every condition: station=NAME,
                   state=online|offline|unknown, or a device condition as for
                   inventory (a column or a tag name; NAME~=PATTERN finds
                   the pattern anywhere, ^ and $ anchor it). When nothing
                   meets them: a line on standard error, exit status 1
)"};
} // namespace

const std::vector<const CommandOption *> &terminalOptionList() {
    // Holds the addresses of the constants above, which live as long as the program, so callers
    // may keep the pointers.
    static const std::vector<const CommandOption *> kOptions = {&kLabWhereOption, &kLabCsvOption, &kLabWatchOption};
    return kOptions;
}

TerminalOptions terminalOptions(const Invocation &invocation) {
    TerminalOptions options;
    options.json = invocation.json;
    options.csv = invocation.has(kLabCsvOption.name);
    options.watch = invocation.has(kLabWatchOption.name);
    if (options.json && options.csv)
        throw UsageError("choose one of --json and --csv");
    if (options.csv && options.watch)
        throw UsageError("--csv does not go with --watch (--json gives one JSON object a line)");
    for (const std::string &text : invocation.values(kLabWhereOption.name)) {
        // Splits at the first equals sign: station=a=b asks for the station a=b, while product~=x
        // yields the name product~ and so counts as a device condition. Without an equals sign the
        // name is empty and the text goes the same way.
        const size_t equals = text.find('=');
        const std::string name = text.substr(0, equals == std::string::npos ? 0 : equals);
        const std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
        if (name == "station") {
            options.stations.push_back(checkedStation(value));
        } else if (name == "state") {
            if (value != "online" && value != "offline" && value != "unknown")
                throw UsageError("--where state: '" + value + "' is not online, offline or unknown");
            options.states.push_back(value);
        } else {
            // Passes the whole text, not the split parts, since the operator may be more than the
            // equals sign.
            options.where.push_back(parseWhereCondition(text, {"station", "state"}));
        }
    }
    return options;
}

} // namespace kxsys::lab
