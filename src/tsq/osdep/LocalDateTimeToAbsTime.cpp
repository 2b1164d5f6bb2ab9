/*
 * Turns local calendar fields into a time through _mktime64. The std::tm form throws on failure;
 * the DateTimeFields form shifts the fields to std::tm's bases, calls the first and answers the
 * zero time instead.
 */
#include "tsq/osdep/LocalDateTimeToAbsTime.h"

#include <climits>

#include <winapi.h>

#include "tsq/Exception.h"

namespace zu::tsq::osdep {

namespace {

constexpr int32_t kFirstYearWithTime = 1904;

// Calendar fields come from the host; an offset that does not fit the C runtime's int is no time.
bool offsetFits(int32_t value, int32_t offset, int &out) {
    // Subtracting in 64 bits keeps a month of INT32_MIN from overflowing before the range test.
    const int64_t shifted = int64_t(value) - offset;
    if (shifted < INT_MIN || shifted > INT_MAX)
        return false;
    out = int(shifted);
    return true;
}

} // namespace

AbsTime LocalDateTimeToAbsTime(const std::tm &fields) {
    // _mktime64 normalises the structure it is given, so it works on a copy.
    std::tm copy = fields;
    const __time64_t seconds = _mktime64(&copy);
    if (seconds <= 0)
        throw exception::withSource(exception::OutOfRange(), "tsq\\osdep\\LocalDateTimeToAbsTime", 44);
    return AbsTime::fromTimeT(seconds);
}

AbsTime DateTimeFieldsToAbsTime(const DateTimeFields &fields) {
    // An ordinary date in 1950 passes this test but still ends as zero, because _mktime64 fails
    // for it.
    if (fields.year < kFirstYearWithTime)
        return AbsTime();
    std::tm local{};
    if (!offsetFits(fields.year, 1900, local.tm_year) || !offsetFits(fields.month, 1, local.tm_mon))
        return AbsTime();
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = -1; // the platform decides
    try {
        return LocalDateTimeToAbsTime(local);
    } catch (const exception::Exception &) {
        return AbsTime();
    }
}

} // namespace zu::tsq::osdep
