/*
 * Checks how a command line is read and refused, without running any command. Reading has two
 * stages: parseCommandLine turns the words into an Invocation, and prepareCommand then accepts or
 * refuses that Invocation. Accepted lines are compared field by field after the first stage and
 * must then pass the second, unless they ask for help. Refused lines go through both stages by way
 * of prepareLine and must end in a UsageError. The last test ties the help pages to the command
 * table, so a change to the commands or their order shows up there.
 */
#include "KxsysError.h"
#include "cli/CommandLine.h"
#include "cli/HelpText.h"
#include "commands/CommandTable.h"

#include <gtest/gtest.h>

namespace kxsys {
namespace {

// The rows fill these members by position, so a new member belongs at the end or every row must
// change. An empty optional means that the option or argument was absent, while the two paths use
// an empty string for that.
struct GoodLine {
    std::vector<std::string> arguments;
    std::string command; // empty: none named
    bool json;
    bool help;
    std::optional<std::string> forSeconds;
    std::string modulePath;
    std::string devicesPath;
    std::optional<std::string> itemName;
};

std::string nameOf(const Invocation &invocation) {
    return invocation.command;
}

// The whole reading of a command line, as a run does it before anything is loaded.
void prepareLine(const std::vector<std::string> &arguments) { prepareCommand(parseCommandLine(arguments)); }

TEST(CommandLine, AcceptsEachCommandWithOptionsOnEitherSide) {
    const GoodLine lines[] = {
        {{"info"}, "info", false, false, {}, "", "", {}},
        {{"--json", "list"}, "list", true, false, {}, "", "", {}},
        {{"report", "--module", "/m/lib.so", "--devices=lab.json"}, "report", false, false, {}, "/m/lib.so",
         "lab.json", {}},
        {{"--devices", "a b.json", "get", "00001a2b", "--json"}, "get", true, false, {}, "", "a b.json",
         "00001a2b"},
        {{"watch", "--for", "2.5"}, "watch", false, false, "2.5", "", "", {}},
        {{"watch", "--for=7", "--json"}, "watch", true, false, "7", "", "", {}},
        // Help needs no complete command line: the page is what the person is after.
        {{"--help"}, "", false, true, {}, "", "", {}},
        {{"get", "--help"}, "get", false, true, {}, "", "", {}},
        {{"help", "watch"}, "watch", false, true, {}, "", "", {}},
        {{"-h", "report"}, "report", false, true, {}, "", "", {}},
    };
    for (const GoodLine &line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line.arguments));
        const Invocation invocation = parseCommandLine(line.arguments);
        EXPECT_EQ(nameOf(invocation), line.command);
        EXPECT_EQ(invocation.json, line.json);
        EXPECT_EQ(invocation.help, line.help);
        // The value is kept as the text that was typed, so both --for 2.5 and --for=7 are compared
        // as strings here.
        EXPECT_EQ(invocation.value("--for"), line.forSeconds);
        EXPECT_EQ(invocation.modulePath, line.modulePath);
        EXPECT_EQ(invocation.devicesPath, line.devicesPath);
        // In the row for help watch the second word becomes the command, so no argument may be
        // left over.
        EXPECT_EQ(invocation.argument, line.itemName);
        // A help line may be incomplete, such as get --help without an item name or --help without
        // a command, so only the other rows have to pass the second stage.
        if (!invocation.help) {
            EXPECT_NO_THROW(prepareCommand(invocation));
        }
    }
}

// The message is a fragment that must occur somewhere in the error text, not the whole of it; the
// rows with bad numbers share the fragment "positive number".
struct BadLine {
    std::vector<std::string> arguments;
    const char *message;
};

TEST(CommandLine, RefusesMistakesWithAMessageNamingThem) {
    const BadLine lines[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"report", "--colour"}, "unknown option '--colour'"},
        {{"report", "--module"}, "option --module needs a value"},
        {{"report", "--devices="}, "option --devices needs a value"},
        {{"report", "--json=yes"}, "option --json takes no value"},
        {{"get"}, "get needs an item name"},
        {{"get", "a", "b"}, "unexpected argument 'b'"},
        {{"list", "extra"}, "unexpected argument 'extra'"},
        {{"report", "--for", "3"}, "--for belongs to the watch command"},
        {{"watch", "--for", "0"}, "positive number"},
        {{"watch", "--for", "-1"}, "positive number"},
        {{"watch", "--for", "3s"}, "positive number"},
        {{"watch", "--for", "nan"}, "positive number"},
        {{"watch", "--for"}, "option --for needs a value"},
        {{"report", "--csv"}, "--csv belongs to the inventory and lab commands"},
        {{"inventory", "--csv", "--json"}, "choose one of --json and --csv"},
        {{"get", "1a2b", "--where", "bus=pci"}, "--where belongs to the list, report, inventory, watch, publish and lab commands"},
        {{"list", "--where"}, "option --where needs a value"},
        {{"list", "--where", "bus=pci", "--where=kTagBogus=1"}, "--where: unknown name 'kTagBogus'"},
        {{"inventory", "--where", "kTagBusClass=pci"}, "--where kTagBusClass: 'pci' is not an unsigned"},
    };
    // The table does not say which of the two stages refuses a line, so a check may move from one
    // to the other without a change here.
    for (const BadLine &line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line.arguments));
        try {
            prepareLine(line.arguments);
            // Reached only when nothing was thrown. It records the failure and lets the loop go
            // on, so one run shows every row that was wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError &error) {
            EXPECT_NE(std::string(error.what()).find(line.message), std::string::npos) << error.what();
        }
    }
}

TEST(CommandLine, InventoryTakesCsvAndTheListingsTakeRepeatedConditions) {
    const Invocation csv = parseCommandLine({"inventory", "--csv"});
    EXPECT_EQ(nameOf(csv), "inventory");
    EXPECT_TRUE(csv.has("--csv"));
    EXPECT_NO_THROW(prepareCommand(csv));
    for (const char *command : {"list", "report", "inventory", "watch"}) {
        // Both spellings are mixed to show that only the first equals sign ends the option name:
        // --where=vendor=Varnholt yields the value vendor=Varnholt.
        const Invocation invocation = parseCommandLine({command, "--where", "bus=pci", "--where=vendor=Varnholt"});
        // Repeated conditions are all kept, in the order they were typed; a later one does not
        // replace an earlier one.
        EXPECT_EQ(invocation.values("--where"), (std::vector<std::string>{"bus=pci", "vendor=Varnholt"})) << command;
        EXPECT_NO_THROW(prepareCommand(invocation)) << command;
    }
}

TEST(CommandLine, EveryCommandHasItsOwnHelpPage) {
    const std::string overview = helpText(nullptr);
    const std::vector<std::string> expected = {"info", "list", "report", "inventory", "get", "watch", "publish", "lab"};
    std::vector<std::string> names;
    for (const Command *command : allCommands()) {
        const std::string name(command->name);
        names.push_back(name);
        // The line break and two spaces before the name and the space after it tie the match to
        // the command's own line in the overview; a mention of the word in running text does not
        // count.
        EXPECT_NE(overview.find("\n  " + name + " "), std::string::npos) << name;
        const std::string page = helpText(command);
        // rfind with position 0 can match only at the very start, so this asks that the page
        // begins with its usage line.
        EXPECT_EQ(page.rfind("Usage: kxsys " + name, 0), 0u) << page;
        EXPECT_NE(page.find("--devices FILE"), std::string::npos);
    }
    // This pins the order of the table as well as its content: a new command has to be added to
    // the expected list at the same place.
    EXPECT_EQ(names, expected);
    EXPECT_NE(helpText(commandNamed("watch")).find("--for SECONDS"), std::string::npos);
    EXPECT_NE(helpText(commandNamed("inventory")).find("--csv"), std::string::npos);
    for (const char *name : {"list", "report", "inventory", "watch"})
        EXPECT_NE(helpText(commandNamed(name)).find("--where NAME=VALUE"), std::string::npos) << name;
}

} // namespace
} // namespace kxsys
