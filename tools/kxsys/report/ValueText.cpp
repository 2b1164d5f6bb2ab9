#include "report/ValueText.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace kxsys {
namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kSecondsFrom1904To1970 = 2082844800;

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian calendar date of a day count from 1970-01-01.
CivilDate civilFromDays(int64_t days) {
    // Moves day 0 to 0000-03-01, so that a leap day falls at the end of a year, and counts in eras
    // of 400 years or 146097 days. Day 0 (1970-01-01) becomes 719468: era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306, shiftedMonth 10, hence day 1, month 1 and year 369 + 1600 + 1
    // = 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// Plain division rounds toward zero, but times before 1970 need rounding down: one second before
// 1970 must fall on day -1, which leaves second 86399, or 23:59:59.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Microseconds in a fraction of 2^-64 s, to the nearest (the top 32 bits carry far more than enough).
unsigned microseconds(uint64_t fraction) {
    const uint64_t rounded = ((fraction >> 32) * 1000000u + (uint64_t(1) << 31)) >> 32;
    // A fraction just under one second would round to 1000000, seven digits and a carry; the cap
    // keeps it in the second already printed.
    return static_cast<unsigned>(rounded > 999999 ? 999999 : rounded);
}

std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char *format, ...) {
    char buffer[96];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

struct ValueFormatter {
    std::string operator()(std::monostate) const { return "(unreadable)"; }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(uint32_t v) const { return formatted("%" PRIu32 " (0x%" PRIX32 ")", v, v); }
    // Seventeen significant digits are enough to read back the same double, at the price of 0.1
    // showing as 0.10000000000000001.
    std::string operator()(double v) const { return formatted("%.17g", v); }
    std::string operator()(const GUID &v) const { return guidText(v); }
    std::string operator()(const std::string &v) const { return v.empty() ? "\"\"" : v; }
    std::string operator()(const kxSysAttrTimestampUTC &v) const { return timestampText(v); }
};

} // namespace

std::string timestampText(const kxSysAttrTimestampUTC &time) {
    const int64_t unixSeconds = time.seconds - kSecondsFrom1904To1970;
    const int64_t days = floorDiv(unixSeconds, 86400);
    const int64_t secondOfDay = unixSeconds - days * 86400;
    const CivilDate date = civilFromDays(days);
    std::string text = formatted("%04" PRId64 "-%02u-%02uT%02u:%02u:%02u", date.year, date.month, date.day,
                                 static_cast<unsigned>(secondOfDay / 3600),
                                 static_cast<unsigned>(secondOfDay / 60 % 60), static_cast<unsigned>(secondOfDay % 60));
    if (time.fraction != 0)
        text += formatted(".%06u", microseconds(time.fraction));
    return text + "Z";
}

std::string valueText(const PropertyValue &value) { return std::visit(ValueFormatter{}, value); }

} // namespace kxsys
