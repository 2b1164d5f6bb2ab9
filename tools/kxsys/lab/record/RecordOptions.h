// The record outlet's options of `kxsys lab`: --record DB, --db-password-file, --commit-interval,
// --keep-days. The 32-bit Windows build has no record: there --record answers "not in this build".
#pragma once

#include "options/Invocation.h"
#include "options/CommandOption.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kxsys::lab::record {

inline constexpr bool kRecordInThisBuild =
#ifdef KXSYS_NO_RECORD
    false;
#else
    true;
#endif

// How many changes the recorder keeps in memory while the database is away; past it the lab is
// reconciled when the database is back and what happened meanwhile is recorded as a window.
inline constexpr size_t kBacklogLimit = 100000;

struct RecordOptions {
    std::string database;     // --record DB
    std::string passwordFile; // --db-password-file
    std::chrono::milliseconds commitInterval{1000};
    std::optional<int> keepDays; // nullopt: keep all
    size_t backlogLimit = kBacklogLimit;
};

const std::vector<const CommandOption *> &recordOptionList();

// nullopt when --record is not given; throws UsageError for a wrong value, or for another record
// option without --record.
std::optional<RecordOptions> recordOptions(const Invocation &invocation);

} // namespace kxsys::lab::record
