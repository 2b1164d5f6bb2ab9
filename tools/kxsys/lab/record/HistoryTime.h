// The history's times: seconds since 1970 UTC, written as ISO 8601 UTC, read from what people type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kxsys::lab::record {

// "2026-12-22T19:04:46Z"
std::string isoTime(int64_t seconds);

// An ISO 8601 time as stations and people write it: "2026-12-22T19:04:46Z", with fractional
// seconds, with an offset (+01:00), or a date alone ("2026-12-22", its midnight UTC). nullopt for
// anything else.
std::optional<int64_t> parseIsoTime(const std::string &text);

// A TIME of the command line: ISO 8601 as above, "now", or relative to now: -7d, -12h, -30m, -45s.
std::optional<int64_t> parseQueryTime(const std::string &text, int64_t now);

int64_t nowSeconds();

} // namespace kxsys::lab::record
