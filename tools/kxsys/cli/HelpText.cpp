/*
 * Assembles the help pages from fixed text blocks and the command table, so a command added to the
 * table appears in the overview without a change here. The blocks are joined without separators:
 * each carries its own line breaks.
 */
#include "cli/HelpText.h"

#include "commands/CommandTable.h"

namespace kxsys {
namespace {

// The line break right after the opening parenthesis is part of the text and sets the blank line
// above the heading.
const char kCommonOptions[] = R"(
Options for every command:
  --module PATH    the module to load (default: libzuvornsys.so or zuvornsys.dll
                   beside kxsys; installed on Linux, in ../lib/zuvornsys/)
  --devices FILE   the simulated runtime's device file for this run; without it,
                   ZUVORNU_DEVICES if set, else the bundled examples/lab.json
  --json           print JSON instead of a table
  -h, --help       explain the command
)";

// Kept apart from the common options because only the overview shows it.
const char kVersionOption[] = R"(  --version        print the version of kxsys
)";

const char kOverviewHead[] = R"(Usage: kxsys [OPTIONS] COMMAND [ARGUMENTS]

Loads the zuvornsys expert module the way a host framework does, starts it and
shows what it reports about the devices present.

Commands:
)";

const char kOverviewTail[] = R"(
Run 'kxsys COMMAND --help' for the options of one command.

Exit status: 0 success, 1 an operation or the setup failed, 2 a usage error.
)";

constexpr size_t kSummaryColumn = 19;

std::string overviewLine(const Command &command) {
    std::string label = "  " + std::string(command.name);
    if (!command.argument.empty())
        label += " " + std::string(command.argument);
    // "  list" has 6 characters and gets 13 spaces, so its summary starts after 19. A label of 18
    // or more gets a single space, and a longer one pushes its summary to the right.
    label += label.size() + 1 < kSummaryColumn ? std::string(kSummaryColumn - label.size(), ' ') : std::string(" ");
    return label + std::string(command.summary) + "\n";
}

std::string overview() {
    std::string text = kOverviewHead;
    for (const Command *command : allCommands())
        text += overviewLine(*command);
    return text + kOverviewTail + kCommonOptions + kVersionOption;
}

} // namespace

std::string helpText(const Command *command) {
    if (command == nullptr)
        return overview();
    std::string page(command->page);
    for (const CommandOption *option : command->options)
        page += option->help;
    return page + kCommonOptions;
}

std::string usageHint(const std::string &command) {
    return command.empty() ? "Try 'kxsys --help'." : "Try 'kxsys " + command + " --help'.";
}

std::string versionText() { return std::string("kxsys ") + KXSYS_VERSION + "\n"; }

} // namespace kxsys
