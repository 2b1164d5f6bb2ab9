// What a kxsys command is: its name, its help, the options it takes and how it runs. Each command
// defines one Command in commands/NAME.cpp, field by field by name, and has one line in
// commands/CommandTable.cpp.
#pragma once

#include "commands/CommandContext.h"
#include "options/Invocation.h"
#include "options/CommandOption.h"

#include <functional>
#include <string_view>
#include <vector>

namespace kxsys {

// A command ready to run: answers the exit status.
using CommandRun = std::function<int(CommandContext &)>;

struct Command {
    std::string_view name;
    std::string_view argument;     // "NAME" when the command needs one argument, else empty
    std::string_view argumentNoun; // what the argument is, for the message when it is missing
    std::string_view summary;      // its line in the overview
    std::string_view page;         // its help page, above the options
    std::vector<const CommandOption *> options;
    // Reads the command's own options, throwing UsageError for a wrong value, and answers what
    // runs it; called before anything is loaded, so that a usage error costs nothing.
    CommandRun (*prepare)(const Invocation &invocation);

    // A command declared field by field, by name:
    //   Command::named("get").withArgument("NAME", "an item name").withSummary("...")
    //       .withPage("...").withOptions({&kWhereOption}).preparedBy(prepare)
    static Command named(std::string_view name) { return Command{name, {}, {}, {}, {}, {}, nullptr}; }
    Command withArgument(std::string_view placeholder, std::string_view noun) const {
        Command command = *this;
        command.argument = placeholder;
        command.argumentNoun = noun;
        return command;
    }
    Command withSummary(std::string_view text) const {
        Command command = *this;
        command.summary = text;
        return command;
    }
    Command withPage(std::string_view text) const {
        Command command = *this;
        command.page = text;
        return command;
    }
    Command withOptions(std::vector<const CommandOption *> own) const {
        Command command = *this;
        command.options = std::move(own);
        return command;
    }
    Command preparedBy(CommandRun (*reader)(const Invocation &invocation)) const {
        Command command = *this;
        command.prepare = reader;
        return command;
    }
};

} // namespace kxsys
