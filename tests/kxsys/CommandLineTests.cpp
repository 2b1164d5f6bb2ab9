#include "KxsysError.h"
#include "cli/CommandLine.h"
#include "cli/HelpText.h"

#include <gtest/gtest.h>

namespace kxsys {
namespace {

struct GoodLine {
    std::vector<std::string> arguments;
    Command command;
    bool json;
    bool help;
    std::optional<double> forSeconds;
    std::string modulePath;
    std::string devicesPath;
    std::string itemName;
};

TEST(CommandLine, AcceptsEachCommandWithOptionsOnEitherSide) {
    const GoodLine lines[] = {
        {{"info"}, Command::Info, false, false, {}, "", "", ""},
        {{"--json", "list"}, Command::List, true, false, {}, "", "", ""},
        {{"report", "--module", "/m/lib.so", "--devices=lab.json"}, Command::Report, false, false, {}, "/m/lib.so",
         "lab.json", ""},
        {{"--devices", "a b.json", "get", "00001a2b", "--json"}, Command::Get, true, false, {}, "", "a b.json",
         "00001a2b"},
        {{"watch", "--for", "2.5"}, Command::Watch, false, false, 2.5, "", "", ""},
        {{"watch", "--for=7", "--json"}, Command::Watch, true, false, 7.0, "", "", ""},
        // Help needs no complete command line: the page is what the person is after.
        {{"--help"}, Command::None, false, true, {}, "", "", ""},
        {{"get", "--help"}, Command::Get, false, true, {}, "", "", ""},
        {{"help", "watch"}, Command::Watch, false, true, {}, "", "", ""},
        {{"-h", "report"}, Command::Report, false, true, {}, "", "", ""},
    };
    for (const GoodLine &line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line.arguments));
        const Options options = parseCommandLine(line.arguments);
        EXPECT_EQ(options.command, line.command);
        EXPECT_EQ(options.json, line.json);
        EXPECT_EQ(options.help, line.help);
        EXPECT_EQ(options.forSeconds, line.forSeconds);
        EXPECT_EQ(options.modulePath, line.modulePath);
        EXPECT_EQ(options.devicesPath, line.devicesPath);
        EXPECT_EQ(options.itemName, line.itemName);
    }
}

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
        {{"report", "--csv"}, "--csv belongs to the inventory command"},
        {{"inventory", "--csv", "--json"}, "choose one of --json and --csv"},
        {{"get", "1a2b", "--where", "bus=pci"}, "--where belongs to the list, report, inventory and watch commands"},
        {{"list", "--where"}, "option --where needs a value"},
        {{"list", "--where", "bus=pci", "--where=kTagBogus=1"}, "--where: unknown name 'kTagBogus'"},
        {{"inventory", "--where", "kTagBusClass=pci"}, "--where kTagBusClass: 'pci' is not an unsigned"},
    };
    for (const BadLine &line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line.arguments));
        try {
            parseCommandLine(line.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError &error) {
            EXPECT_NE(std::string(error.what()).find(line.message), std::string::npos) << error.what();
        }
    }
}

TEST(CommandLine, InventoryTakesCsvAndTheListingsTakeRepeatedConditions) {
    const Options csv = parseCommandLine({"inventory", "--csv"});
    EXPECT_EQ(csv.command, Command::Inventory);
    EXPECT_TRUE(csv.csv);
    for (const char *command : {"list", "report", "inventory", "watch"}) {
        const Options options = parseCommandLine({command, "--where", "bus=pci", "--where=vendor=Varnholt"});
        ASSERT_EQ(options.where.size(), 2u) << command;
        EXPECT_EQ(options.where[0].text, "bus=pci");
        EXPECT_EQ(options.where[1].text, "vendor=Varnholt");
    }
}

TEST(CommandLine, EveryCommandHasItsOwnHelpPage) {
    const std::string overview = helpText(Command::None);
    for (Command command :
         {Command::Info, Command::List, Command::Report, Command::Inventory, Command::Get, Command::Watch}) {
        const std::string name(commandName(command));
        EXPECT_NE(overview.find("  " + name), std::string::npos) << name;
        const std::string page = helpText(command);
        EXPECT_EQ(page.rfind("Usage: kxsys " + name, 0), 0u) << page;
        EXPECT_NE(page.find("--devices FILE"), std::string::npos);
    }
    EXPECT_NE(helpText(Command::Watch).find("--for SECONDS"), std::string::npos);
    EXPECT_NE(helpText(Command::Inventory).find("--csv"), std::string::npos);
    for (Command command : {Command::List, Command::Report, Command::Inventory, Command::Watch})
        EXPECT_NE(helpText(command).find("--where NAME=VALUE"), std::string::npos) << commandName(command);
}

} // namespace
} // namespace kxsys
