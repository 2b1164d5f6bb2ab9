/*
 * Expands one list of names twice, first into declarations and then into a table of addresses, so
 * the two cannot drift apart. Lookup by name walks that table.
 */
#include "commands/CommandTable.h"

namespace kxsys {

// One line per command, each defined as NAMECommand in commands/NAME.cpp.
#define KXSYS_COMMANDS(COMMAND) \
    COMMAND(info)               \
    COMMAND(list)               \
    COMMAND(report)             \
    COMMAND(inventory)          \
    COMMAND(get)                \
    COMMAND(watch)              \
    COMMAND(publish)            \
    COMMAND(lab)                \
    COMMAND(history)

#define KXSYS_DECLARE_COMMAND(name) extern const Command name##Command;
KXSYS_COMMANDS(KXSYS_DECLARE_COMMAND)
#undef KXSYS_DECLARE_COMMAND

const std::vector<const Command *> &allCommands() {
#define KXSYS_LIST_COMMAND(name) &name##Command,
    // Holds addresses only, so building it does not need the Command objects of other source files
    // to be initialised yet.
    static const std::vector<const Command *> kCommands = {KXSYS_COMMANDS(KXSYS_LIST_COMMAND)};
#undef KXSYS_LIST_COMMAND
    return kCommands;
}

// The match is exact, case included.
const Command *commandNamed(std::string_view name) {
    for (const Command *command : allCommands())
        if (command->name == name)
            return command;
    return nullptr;
}

} // namespace kxsys
