#include "errors/LastError.h"

#include <cstdint>
#include <ctime>

using winapi::fail;

namespace {

constexpr uint64_t kTicksPerSecond = 10000000ull;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600ll;
constexpr uint64_t kHighBit = 1ull << 63;

uint64_t ticksOf(const FILETIME &time) { return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

FILETIME fileTimeOf(uint64_t ticks) { return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void civilFromDays(int64_t days, int64_t &year, unsigned &month, unsigned &day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// Seconds to add to UTC for local time now, in the zone TZ names. Windows converts every file
// time with the bias in force now, not the one in force at that time.
int64_t currentLocalBiasSeconds() {
    tzset();
    const time_t now = time(nullptr);
    tm fields;
    return localtime_r(&now, &fields) != nullptr ? fields.tm_gmtoff : 0;
}

} // namespace

extern "C" {

BOOL FileTimeToSystemTime(const FILETIME *fileTime, LPSYSTEMTIME systemTime) {
    if (fileTime == nullptr || systemTime == nullptr)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    const uint64_t ticks = ticksOf(*fileTime);
    if ((ticks & kHighBit) != 0)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    const uint64_t seconds = ticks / kTicksPerSecond;
    const int64_t days = static_cast<int64_t>(seconds / 86400) - kSecondsFrom1601To1970 / 86400;
    const uint64_t secondOfDay = seconds % 86400;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
    systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
    systemTime->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME *utc, LPFILETIME local) {
    if (utc == nullptr || local == nullptr)
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    const uint64_t bias = static_cast<uint64_t>(currentLocalBiasSeconds() * static_cast<int64_t>(kTicksPerSecond));
    *local = fileTimeOf(ticksOf(*utc) + bias); // wraps around at the ends, as on Windows
    return TRUE;
}

} // extern "C"
