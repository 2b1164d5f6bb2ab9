/*
 * Breaks a time down into local calendar fields in two stages: the C runtime is tried first, and
 * its OutOfRange sends the same time through the Win32 file-time functions. An OutOfRange from
 * that second stage reaches the caller of AbsTimeToLocalTm. AbsTimeToDateTimeFields sits on top
 * and turns library exceptions into fields of -1, so its callers test values and catch nothing.
 */
#include "tsq/osdep/AbsTimeToString.h"

#include <winapi.h>

#include "tsq/Exception.h"

namespace zu::tsq::osdep {

namespace {

using exception::OutOfRange;
using exception::withSource;

constexpr const char *kModule = "tsq\\osdep\\AbsTimeToString";
constexpr int32_t kBreakDownLine = 104;
constexpr int32_t kSystemTimeLine = 240;
constexpr int32_t kYearLine = 245;
constexpr int32_t kLocalFileTimeLine = 260;

// Counts for a common year; the leap day is added where the table is used.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::tm localTmFromCRuntime(const AbsTime &time, bool roundToNearest) {
    const __time64_t seconds = time.toTimeT(roundToNearest);
    std::tm fields{};
    if (_localtime64_s(&fields, &seconds) != 0)
        throw withSource(OutOfRange(), kModule, kBreakDownLine);
    return fields;
}

FILETIME toFILETIME(int64_t ticks) {
    FILETIME ft;
    // The cast to unsigned makes the shift below logical: ticks 0x0000000100000002 split into low
    // 2 and high 1.
    ft.dwLowDateTime = DWORD(uint64_t(ticks));
    ft.dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
    return ft;
}

// The kernel's calendar covers 1601 to 30827, where the C runtime stops at 1970 and 3000; it works
// in whole 100-ns ticks and the milliseconds are dropped, so this path truncates to the second.
std::tm localTmFromFileTime(const AbsTime &time) {
    const FILETIME utc = toFILETIME(time.toFileTime());
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local))
        throw withSource(OutOfRange(), kModule, kLocalFileTimeLine);
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&local, &st))
        throw withSource(OutOfRange(), kModule, kSystemTimeLine);
    if (st.wYear >= 10000)
        throw withSource(OutOfRange(), kModule, kYearLine);

    std::tm fields{};
    fields.tm_sec = st.wSecond;
    fields.tm_min = st.wMinute;
    fields.tm_hour = st.wHour;
    fields.tm_mday = st.wDay;
    fields.tm_mon = st.wMonth - 1;
    fields.tm_year = st.wYear - 1900;
    fields.tm_wday = st.wDayOfWeek;
    // Days count from 0: 1 March 2024 gives 59 + 1 - 1 + 1 = 60, the last 1 being the leap day,
    // which counts from March on.
    fields.tm_yday = kDaysBeforeMonth[(st.wMonth - 1) % 12] + st.wDay - 1 +
                     (isLeapYear(st.wYear) && st.wMonth >= 3 ? 1 : 0);
    // SYSTEMTIME does not say whether daylight time applied, so the flag is left as unknown.
    fields.tm_isdst = -1;
    return fields;
}

} // namespace

std::tm AbsTimeToLocalTm(const AbsTime &time, bool roundToNearest) {
    try {
        return localTmFromCRuntime(time, roundToNearest);
    } catch (const OutOfRange &) {
    }
    return localTmFromFileTime(time);
}

DateTimeFields AbsTimeToDateTimeFields(const AbsTime &time) {
    DateTimeFields out{-1, -1, -1, -1, -1, -1};
    if (time.isZero())
        return out;
    try {
        const std::tm fields = AbsTimeToLocalTm(time, true);
        // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
        out.year = fields.tm_year + 1900;
        out.month = fields.tm_mon + 1;
        out.day = fields.tm_mday;
        out.hour = fields.tm_hour;
        out.minute = fields.tm_min;
        out.second = fields.tm_sec;
    } catch (const exception::Exception &) {
        out = DateTimeFields{-1, -1, -1, -1, -1, -1};
    }
    return out;
}

} // namespace zu::tsq::osdep
