#include "cli/CommandLine.h"

#include "KxsysError.h"

#include <cmath>
#include <cstdlib>

namespace kxsys {
namespace {

struct NamedCommand {
    const char *name;
    Command command;
};

constexpr NamedCommand kCommands[] = {
    {"info", Command::Info}, {"list", Command::List},   {"report", Command::Report},
    {"inventory", Command::Inventory}, {"get", Command::Get},   {"watch", Command::Watch},
};

Command commandNamed(std::string_view name) {
    for (const NamedCommand &named : kCommands)
        if (name == named.name)
            return named.command;
    throw UsageError("unknown command '" + std::string(name) + "'");
}

double parseSeconds(const std::string &text) {
    char *end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > 86400.0 * 365)
        throw UsageError("--for needs a positive number of seconds, not '" + text + "'");
    return seconds;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string> &arguments) : arguments_(arguments) {}

    Options run() {
        for (index_ = 0; index_ < arguments_.size(); ++index_)
            take(arguments_[index_]);
        if (!options_.help)
            checkComplete();
        return options_;
    }

private:
    void take(const std::string &argument) {
        if (argument.size() > 1 && argument[0] == '-')
            takeOption(argument);
        else
            takePositional(argument);
    }

    void takeOption(const std::string &argument) {
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        std::optional<std::string> inlineValue;
        if (equals != std::string::npos)
            inlineValue = argument.substr(equals + 1);

        if (name == "--help" || name == "-h") {
            refuseValue(name, inlineValue);
            options_.help = true;
        } else if (name == "--json") {
            refuseValue(name, inlineValue);
            options_.json = true;
        } else if (name == "--csv") {
            refuseValue(name, inlineValue);
            options_.csv = true;
        } else if (name == "--where") {
            whereTexts_.push_back(valueOf(name, inlineValue));
        } else if (name == "--module") {
            options_.modulePath = valueOf(name, inlineValue);
        } else if (name == "--devices") {
            options_.devicesPath = valueOf(name, inlineValue);
        } else if (name == "--for") {
            forText_ = valueOf(name, inlineValue);
        } else {
            throw UsageError("unknown option '" + name + "'");
        }
    }

    std::string valueOf(const std::string &name, const std::optional<std::string> &inlineValue) {
        if (inlineValue)
            return requireNonEmpty(name, *inlineValue);
        if (index_ + 1 >= arguments_.size())
            throw UsageError("option " + name + " needs a value");
        return requireNonEmpty(name, arguments_[++index_]);
    }

    static std::string requireNonEmpty(const std::string &name, const std::string &value) {
        if (value.empty())
            throw UsageError("option " + name + " needs a value");
        return value;
    }

    static void refuseValue(const std::string &name, const std::optional<std::string> &inlineValue) {
        if (inlineValue)
            throw UsageError("option " + name + " takes no value");
    }

    void takePositional(const std::string &argument) {
        if (options_.command == Command::None) {
            if (argument == "help") {
                options_.help = true; // "kxsys help [COMMAND]"
                return;
            }
            options_.command = commandNamed(argument);
            return;
        }
        if (options_.command == Command::Get && !haveItem_) {
            options_.itemName = argument;
            haveItem_ = true;
            return;
        }
        throw UsageError("unexpected argument '" + argument + "'");
    }

    void checkComplete() {
        if (options_.command == Command::None)
            throw UsageError("no command given");
        if (options_.command == Command::Get && !haveItem_)
            throw UsageError("get needs an item name");
        if (forText_) {
            if (options_.command != Command::Watch)
                throw UsageError("--for belongs to the watch command");
            options_.forSeconds = parseSeconds(*forText_);
        }
        if (options_.csv && options_.command != Command::Inventory)
            throw UsageError("--csv belongs to the inventory command");
        if (options_.csv && options_.json)
            throw UsageError("choose one of --json and --csv");
        if (!whereTexts_.empty() && !takesWhere(options_.command))
            throw UsageError("--where belongs to the list, report, inventory and watch commands");
        for (const std::string &text : whereTexts_)
            options_.where.push_back(parseWhereCondition(text));
    }

    static bool takesWhere(Command command) {
        return command == Command::List || command == Command::Report || command == Command::Inventory ||
               command == Command::Watch;
    }

    const std::vector<std::string> &arguments_;
    size_t index_ = 0;
    Options options_;
    std::optional<std::string> forText_;
    std::vector<std::string> whereTexts_;
    bool haveItem_ = false;
};

} // namespace

Options parseCommandLine(const std::vector<std::string> &arguments) { return Parser(arguments).run(); }

std::string_view commandName(Command command) {
    for (const NamedCommand &named : kCommands)
        if (named.command == command)
            return named.name;
    return {};
}

} // namespace kxsys
