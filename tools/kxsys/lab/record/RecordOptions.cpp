#include "lab/record/RecordOptions.h"

#include "KxsysError.h"

namespace kxsys::lab::record {
namespace {

const CommandOption kRecordOption{"--record", true, R"(
  --record DB      keep the lab's history in DB, until Ctrl-C or SIGTERM: a
                   file (or sqlite:PATH, SQLite) or a postgresql:// URI
)"};
const CommandOption kPasswordFileOption{"--db-password-file", true, R"(
  --db-password-file FILE
                   PostgreSQL: the password is FILE's first line (else
                   PGPASSFILE or ~/.pgpass; never on the command line)
)"};
const CommandOption kCommitIntervalOption{"--commit-interval", true, R"(
  --commit-interval SECONDS
                   commit the history at most this often (default 1; 0.05
                   to 3600)
)"};
const CommandOption kKeepDaysOption{"--keep-days", true, R"(
  --keep-days N    delete what ended more than N days ago (default: keep all)
)"};

double number(const std::string &option, const std::string &text, double low, double high) {
    double value = 0;
    size_t used = 0;
    try {
        value = std::stod(text, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != text.size() || !(value >= low && value <= high))
        throw UsageError(option + " needs a number from " + std::to_string(static_cast<long long>(low)) + " to " +
                         std::to_string(static_cast<long long>(high)) + ", not '" + text + "'");
    return value;
}

} // namespace

const std::vector<const CommandOption *> &recordOptionList() {
    static const std::vector<const CommandOption *> kOptions = {&kRecordOption, &kPasswordFileOption,
                                                             &kCommitIntervalOption, &kKeepDaysOption};
    return kOptions;
}

std::optional<RecordOptions> recordOptions(const Invocation &invocation) {
    const std::optional<std::string> database = invocation.value(kRecordOption.name);
    if (!database) {
        for (const CommandOption *option : recordOptionList())
            if (invocation.has(option->name))
                throw UsageError(std::string(option->name) + " needs --record DB");
        return std::nullopt;
    }
    RecordOptions options;
    options.database = *database;
    if (options.database.empty())
        throw UsageError("--record needs a database");
    options.passwordFile = invocation.value(kPasswordFileOption.name).value_or("");
    if (const std::optional<std::string> interval = invocation.value(kCommitIntervalOption.name)) {
        const double seconds = number("--commit-interval", *interval, 0.05, 3600);
        options.commitInterval = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000 + 0.5));
    }
    if (const std::optional<std::string> days = invocation.value(kKeepDaysOption.name))
        options.keepDays = static_cast<int>(number("--keep-days", *days, 1, 100000));
    return options;
}

} // namespace kxsys::lab::record
