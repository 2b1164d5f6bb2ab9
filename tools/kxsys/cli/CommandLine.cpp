/*
 * Reads the arguments in one pass from left to right, collecting options and positionals into an
 * Invocation, and checks that they fit together only at the end, because options may stand before
 * the command they belong to. The command's own prepare step then reads its option values as a
 * second stage. A UsageError from either stage leaves with the command's name attached once that
 * is known, so the caller can point to the right help page.
 */
#include "cli/CommandLine.h"

#include "KxsysError.h"
#include "commands/CommandTable.h"

#include <algorithm>

namespace kxsys {
namespace {

// Any command's option of that name: options may come before the command is named.
const CommandOption *optionNamed(std::string_view name) {
    // The first match in table order wins, and its takesValue decides how the option is parsed.
    // Commands that share an option name must therefore agree on whether it takes a value.
    for (const Command *command : allCommands())
        for (const CommandOption *option : command->options)
            if (option->name == name)
                return option;
    return nullptr;
}

// By name: commands may each describe an option of the same name in their own words.
bool takes(const Command &command, const CommandOption *option) {
    return std::any_of(command.options.begin(), command.options.end(),
                       [option](const CommandOption *own) { return own->name == option->name; });
}

// "the watch command", "the list, report and watch commands".
std::string commandsTaking(const CommandOption *option) {
    std::vector<std::string_view> names;
    for (const Command *command : allCommands())
        if (takes(*command, option))
            names.push_back(command->name);
    std::string text = "the ";
    // With three names, i = 0 adds no separator, i = 1 adds ", " and i = 2, the last, adds " and
    // ". With two names the comma never appears.
    for (size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + std::string(names[i]);
    return text + (names.size() == 1 ? " command" : " commands");
}

// State of one parse. The loop position is a member because reading an option's value may consume
// the following argument as well. The object keeps a reference to the argument list, which must
// outlive it.
class Parser {
public:
    explicit Parser(const std::vector<std::string> &arguments) : arguments_(arguments) {}

    Invocation run() {
        try {
            for (index_ = 0; index_ < arguments_.size(); ++index_)
                take(arguments_[index_]);
            // Help and version requests need no complete command line, but an unknown option or
            // command has already thrown inside the loop, even beside --help.
            if (!invocation_.help && !invocation_.version)
                checkComplete();
        } catch (const UsageError &error) {
            // Once the command is known, its own help page is the one to read.
            if (error.command().empty() && command_ != nullptr)
                throw UsageError(error.what(), std::string(command_->name));
            throw;
        }
        return invocation_;
    }

private:
    void take(const std::string &argument) {
        // A lone "-" and an empty string count as positionals; anything longer that starts with a
        // dash is an option, so "-5" is too.
        if (argument.size() > 1 && argument[0] == '-')
            takeOption(argument);
        else
            takePositional(argument);
    }

    void takeOption(const std::string &argument) {
        // Only the first '=' splits, so "--where=NAME=VALUE" gives the name "--where" and the
        // value "NAME=VALUE". Without '=' find gives npos and substr takes the whole argument.
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        // Kept optional to tell "--json=" from "--json": the first has an inline value, though an
        // empty one, and is refused.
        std::optional<std::string> inlineValue;
        if (equals != std::string::npos)
            inlineValue = argument.substr(equals + 1);

        if (name == "--help" || name == "-h") {
            refuseValue(name, inlineValue);
            invocation_.help = true;
        } else if (name == "--version") {
            refuseValue(name, inlineValue);
            invocation_.version = true;
        } else if (name == "--json") {
            refuseValue(name, inlineValue);
            invocation_.json = true;
        } else if (name == "--module") {
            invocation_.modulePath = valueOf(name, inlineValue);
        } else if (name == "--devices") {
            invocation_.devicesPath = valueOf(name, inlineValue);
        } else if (const CommandOption *option = optionNamed(name)) {
            if (!option->takesValue)
                refuseValue(name, inlineValue);
            // A flag stores an empty string, so that has() finds it and the vector's size counts
            // its mentions.
            invocation_.given[name].push_back(option->takesValue ? valueOf(name, inlineValue) : std::string());
            given_.push_back(option);
        } else {
            throw UsageError("unknown option '" + name + "'");
        }
    }

    std::string valueOf(const std::string &name, const std::optional<std::string> &inlineValue) {
        // An inline value leaves index_ alone. Otherwise the next argument is consumed whatever it
        // looks like, so "--module --json" takes "--json" as the path.
        if (inlineValue)
            return requireNonEmpty(name, *inlineValue);
        if (index_ + 1 >= arguments_.size())
            throw UsageError("option " + name + " needs a value");
        return requireNonEmpty(name, arguments_[++index_]);
    }

    static std::string requireNonEmpty(const std::string &name, const std::string &value) {
        // Both "--module=" and an empty argument after "--module" end here.
        if (value.empty())
            throw UsageError("option " + name + " needs a value");
        return value;
    }

    static void refuseValue(const std::string &name, const std::optional<std::string> &inlineValue) {
        if (inlineValue)
            throw UsageError("option " + name + " takes no value");
    }

    void takePositional(const std::string &argument) {
        if (command_ == nullptr) {
            // "help" has this meaning only until a command is named; after that it is an ordinary
            // argument. command_ stays null, so the next positional is still looked up as a
            // command.
            if (argument == "help") {
                invocation_.help = true; // "kxsys help [COMMAND]"
                return;
            }
            command_ = commandNamed(argument);
            if (command_ == nullptr)
                throw UsageError("unknown command '" + argument + "'");
            invocation_.command = argument;
            return;
        }
        // Only the first positional after the command fills its argument. A second one, or any for
        // a command that takes none, falls through to the error.
        if (!command_->argument.empty() && !invocation_.argument) {
            invocation_.argument = argument;
            return;
        }
        throw UsageError("unexpected argument '" + argument + "'");
    }

    void checkComplete() const {
        const Command *command = command_;
        if (command == nullptr)
            throw UsageError("no command given");
        if (!command->argument.empty() && !invocation_.argument)
            throw UsageError(std::string(command->name) + " needs " + std::string(command->argumentNoun));
        // Walks given_ rather than invocation_.given, because the map is sorted by name and would
        // lose which misplaced option came first.
        for (const CommandOption *option : given_)
            if (!takes(*command, option))
                throw UsageError(std::string(option->name) + " belongs to " + commandsTaking(option));
    }

    const std::vector<std::string> &arguments_;
    size_t index_ = 0;
    Invocation invocation_;
    const Command *command_ = nullptr; // the command invocation_.command names
    std::vector<const CommandOption *> given_; // in the order given, for the first one misplaced
};

} // namespace

Invocation parseCommandLine(const std::vector<std::string> &arguments) { return Parser(arguments).run(); }

// The command must be one the parser accepted, since the lookup's result is used without a null
// check. A parse without help or version ensures this through checkComplete.
CommandRun prepareCommand(const Invocation &invocation) {
    try {
        return commandNamed(invocation.command)->prepare(invocation);
    } catch (const UsageError &error) {
        // An error that already names a command passes unchanged; one without gets this command's
        // name.
        if (!error.command().empty())
            throw;
        throw UsageError(error.what(), invocation.command);
    }
}

} // namespace kxsys
