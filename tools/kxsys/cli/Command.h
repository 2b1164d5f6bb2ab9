// What a kxsys command is: its name, its help, the options it takes and how it runs. Each command
// defines one Command in commands/NAME.cpp and has one line in commands/CommandTable.cpp.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kxsys {

class ExpertSession;

// An option beyond those every command takes (--module, --devices, --json, --help).
struct OptionSpec {
    std::string_view name; // "--for"
    bool takesValue;       // --name VALUE or --name=VALUE; otherwise a flag
    std::string_view help; // its lines on the help page of each command that takes it
};

struct Command;

// The command line as read: the command, the options every command takes, and the command's own
// options as given, each with its values in order (a flag has one empty value per mention).
struct Invocation {
    const Command *command = nullptr; // null when none was named (kxsys --help)
    bool help = false;
    bool version = false; // --version: the program's version, and stop
    bool json = false;
    std::string modulePath;  // --module PATH; empty: the module beside the program
    std::string devicesPath; // --devices FILE; empty: ZUVORNU_DEVICES or the bundled lab
    std::optional<std::string> argument; // the command's one argument (get NAME)
    std::map<std::string, std::vector<std::string>, std::less<>> given;

    bool has(std::string_view option) const { return given.find(option) != given.end(); }
    // Empty when the option was not given.
    const std::vector<std::string> &values(std::string_view option) const;
    // The last value given, or nullopt.
    std::optional<std::string> value(std::string_view option) const;
};

// What a running command is handed. The expert session is begun on the first call of session():
// the device file chosen and checked, the module loaded, the expert started.
class CommandContext {
public:
    CommandContext(const Invocation &invocation, std::ostream &out, std::ostream &err);
    CommandContext(const CommandContext &) = delete;
    CommandContext &operator=(const CommandContext &) = delete;
    ~CommandContext();

    const Invocation &invocation;
    std::ostream &out;
    std::ostream &err;

    ExpertSession &session();

private:
    std::unique_ptr<ExpertSession> session_;
};

// A command ready to run: answers the exit status.
using CommandRun = std::function<int(CommandContext &)>;

struct Command {
    std::string_view name;
    std::string_view argument;     // "NAME" when the command needs one argument, else empty
    std::string_view argumentNoun; // what the argument is, for the message when it is missing
    std::string_view summary;  // its line in the overview
    std::string_view page;     // its help page, above the options
    std::vector<const OptionSpec *> options;
    // Reads the command's own options, throwing UsageError for a wrong value, and answers what
    // runs it; called before anything is loaded, so that a usage error costs nothing.
    CommandRun (*prepare)(const Invocation &invocation);
};

} // namespace kxsys
