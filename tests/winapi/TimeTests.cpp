/*
 * Checks conversions between 64-bit times, local calendar fields, FILETIME and SYSTEMTIME. Tests
 * that involve local time take their expected offsets from zoneOfThisRun, so the same code runs in
 * UTC and in a zone with summer time. TZ must therefore name one of the known zones when the tests
 * run. The FILETIME tests work in ticks, turned into the two-part structure by fileTime and back
 * by ticksOf.
 */
#include <winapi.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// What the zone this run was started with (TZ) means for local time.
struct Zone {
    const char *tz;
    // Seconds to add to UTC to get local time, so zones east of Greenwich are positive. Windows'
    // own bias values have the opposite sign.
    int32_t winterBiasSeconds;
    int32_t summerBiasSeconds;
};

const Zone &zoneOfThisRun() {
    // TZ strings count the offset westward, so "CET-1" is one hour ahead of UTC, and the bias here
    // is +3600. The text must match exactly. Another value or none records a failure but still
    // returns a zone with no offset, so the calling test can go on.
    static const Zone zones[] = {{"UTC0", 0, 0}, {"CET-1CEST", 3600, 7200}};
    const char *tz = std::getenv("TZ");
    for (const Zone &zone : zones)
        if (tz != nullptr && std::strcmp(tz, zone.tz) == 0)
            return zone;
    static const Zone unknown{"", 0, 0};
    ADD_FAILURE() << "TZ must be one of the zones these tests know, not " << (tz ? tz : "(unset)");
    return unknown;
}

constexpr __time64_t kSummerNoonUtc = 1719835200; // 2024-07-01 12:00:00 UTC
constexpr __time64_t kWinterNoonUtc = 1705320000; // 2024-01-15 12:00:00 UTC
// A FILETIME tick is 100 nanoseconds.
constexpr uint64_t kTicksPerSecond = 10000000;
// Ticks from the start of 1601, where FILETIME begins, to the start of 1970: 11644473600 seconds
// times 10000000.
constexpr uint64_t kTicksAt1970 = 116444736000000000ull;

// Takes the year and month as people write them; tm counts years from 1900 and months from 0, so
// 2024 and 7 become 124 and 6. Values out of range are passed on, which the month 13 case relies
// on.
struct tm localFields(int year, int month, int day, int hour, int minute, int second) {
    struct tm fields;
    std::memset(&fields, 0, sizeof fields);
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value leaves it to _mktime64 to work out whether summer time applies.
    fields.tm_isdst = -1;
    return fields;
}

TEST(LocalTime, BreaksDownInTheZone) {
    const Zone &zone = zoneOfThisRun();
    struct tm fields;
    __time64_t time = kSummerNoonUtc;
    ASSERT_EQ(0, _localtime64_s(&fields, &time));
    EXPECT_EQ(124, fields.tm_year);
    EXPECT_EQ(6, fields.tm_mon);
    EXPECT_EQ(1, fields.tm_mday);
    // Noon UTC is 12 in UTC0 and 12 + 7200 / 3600 = 14 in CET-1CEST.
    EXPECT_EQ(12 + zone.summerBiasSeconds / 3600, fields.tm_hour);
    EXPECT_EQ(zone.summerBiasSeconds != zone.winterBiasSeconds ? 1 : 0, fields.tm_isdst);
    EXPECT_EQ(1, fields.tm_wday);
    // Days are counted from 0, and 2024 is a leap year: 31 + 29 + 31 + 30 + 31 + 30 = 182.
    EXPECT_EQ(182, fields.tm_yday);

    time = 0;
    ASSERT_EQ(0, _localtime64_s(&fields, &time));
    EXPECT_EQ(70, fields.tm_year);
    EXPECT_EQ(zone.winterBiasSeconds / 3600, fields.tm_hour);
    EXPECT_EQ(0, fields.tm_isdst);
}

TEST(LocalTime, RefusesTimesOutsideTheRuntimesRange) {
    struct tm fields;
    for (__time64_t time : {__time64_t{-1}, __time64_t{-86400}, __time64_t{32535244800}}) {
        // The filling makes sure that the -1 values checked below were written by the refused
        // call.
        std::memset(&fields, 0x55, sizeof fields);
        EXPECT_EQ(EINVAL, _localtime64_s(&fields, &time)) << time;
        EXPECT_EQ(-1, fields.tm_year) << time;
        EXPECT_EQ(-1, fields.tm_mday) << time;
        EXPECT_EQ(-1, fields.tm_isdst) << time;
    }
    __time64_t latest = 32535244799; // 3001-01-01 07:59:59 UTC
    EXPECT_EQ(0, _localtime64_s(&fields, &latest));
    EXPECT_EQ(EINVAL, _localtime64_s(&fields, nullptr));
}

TEST(LocalTime, MakesTimesFromLocalFields) {
    const Zone &zone = zoneOfThisRun();
    struct tm summer = localFields(2024, 7, 1, 12, 0, 0);
    // Noon is read as local time, so the UTC time is earlier by the bias: with 7200 it is
    // 1719828000.
    EXPECT_EQ(kSummerNoonUtc - zone.summerBiasSeconds, _mktime64(&summer));
    EXPECT_EQ(zone.summerBiasSeconds != zone.winterBiasSeconds ? 1 : 0, summer.tm_isdst);
    struct tm winter = localFields(2024, 1, 15, 12, 0, 0);
    EXPECT_EQ(kWinterNoonUtc - zone.winterBiasSeconds, _mktime64(&winter));

    struct tm thirteenth = localFields(2024, 13, 1, 0, 0, 0); // normalised to January next year
    // 1735689600 is 2025-01-01 00:00:00 UTC. The call also rewrites the fields, so the year
    // becomes 125, the month 0 and the weekday 3, a Wednesday.
    EXPECT_EQ(1735689600 - zone.winterBiasSeconds, _mktime64(&thirteenth));
    EXPECT_EQ(125, thirteenth.tm_year);
    EXPECT_EQ(0, thirteenth.tm_mon);
    EXPECT_EQ(3, thirteenth.tm_wday);
}

TEST(LocalTime, MakesNoTimeBefore1970OrAfter3000) {
    const Zone &zone = zoneOfThisRun();
    struct tm epoch = localFields(1970, 1, 1, 0, 0, 0);
    EXPECT_EQ(zone.winterBiasSeconds > 0 ? -1 : 0, _mktime64(&epoch)); // east of Greenwich, that is before 1970 UTC
    struct tm before = localFields(1969, 12, 31, 23, 59, 59);
    EXPECT_EQ(-1, _mktime64(&before));
    // The limit here goes by the local date: in CET this moment is still 23:00 on 3000-12-31 in
    // UTC, yet it is refused. _localtime64_s, by contrast, accepts times some hours into 3001.
    struct tm after = localFields(3001, 1, 1, 0, 0, 0);
    EXPECT_EQ(-1, _mktime64(&after));
    // The number below is the last second of 3000 in UTC, so it holds only for a zone without an
    // offset.
    if (zone.winterBiasSeconds == 0) {
        struct tm last = localFields(3000, 12, 31, 23, 59, 59);
        EXPECT_EQ(32535215999, _mktime64(&last));
    }
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t ticksOf(const FILETIME &time) { return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

// The first cast keeps the low 32 bits and drops the rest, which the second value carries.
FILETIME fileTime(uint64_t ticks) { return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

TEST(FileTimes, LocalFileTimeUsesTheBiasInForceNow) {
    const Zone &zone = zoneOfThisRun();
    __time64_t now = static_cast<__time64_t>(std::time(nullptr));
    struct tm fields;
    ASSERT_EQ(0, _localtime64_s(&fields, &now));
    // The conversion applies today's offset to any date: run in July under CET-1CEST, even the
    // January time moves by 7200 seconds, not 3600.
    const int64_t bias = fields.tm_isdst > 0 ? zone.summerBiasSeconds : zone.winterBiasSeconds;
    for (__time64_t time : {kWinterNoonUtc, kSummerNoonUtc}) {
        const FILETIME utc = fileTime(kTicksAt1970 + static_cast<uint64_t>(time) * kTicksPerSecond);
        FILETIME local;
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        // The cast to signed comes before the division, so that a zone behind UTC would give a
        // negative number of seconds instead of a huge one.
        EXPECT_EQ(bias, static_cast<int64_t>(ticksOf(local) - ticksOf(utc)) / static_cast<int64_t>(kTicksPerSecond)) << time;
    }
}

struct Calendar {
    uint64_t ticks;
    // In SYSTEMTIME the weekday stands between month and day, with 0 for Sunday: {1601, 1, 1, 1,
    // ...} is Monday, 1 January.
    SYSTEMTIME expected;
};

TEST(FileTimes, SystemTimeIsTheCalendarDate) {
    // Fractions of a millisecond are cut off: 1234567 ticks are 123.4567 ms and give 123. The last
    // entry is the largest tick count accepted.
    const std::vector<Calendar> cases = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {kTicksAt1970, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {kTicksAt1970 + static_cast<uint64_t>(kSummerNoonUtc) * kTicksPerSecond + 1234567, {2024, 7, 1, 1, 12, 0, 0, 123}},
        {kTicksAt1970 + 951782400ull * kTicksPerSecond, {2000, 2, 2, 29, 0, 0, 0, 0}}, // leap day of a 400th year
        {0x7FFFFFFFFFFFFFFFull, {30828, 9, 4, 14, 2, 48, 5, 477}},
    };
    for (const Calendar &c : cases) {
        const FILETIME time = fileTime(c.ticks);
        SYSTEMTIME got;
        ASSERT_TRUE(FileTimeToSystemTime(&time, &got)) << c.ticks;
        // SYSTEMTIME is eight 16-bit fields without padding, so comparing its bytes compares all
        // its fields.
        EXPECT_EQ(0, std::memcmp(&c.expected, &got, sizeof got))
            << c.ticks << ": " << got.wYear << "-" << got.wMonth << "-" << got.wDay << " (" << got.wDayOfWeek << ") "
            << got.wHour << ":" << got.wMinute << ":" << got.wSecond << "." << got.wMilliseconds;
    }
}

TEST(FileTimes, SystemTimeRefusesTimesWithTheHighBitSet) {
    // The first value is one tick above the largest accepted in the test before, and the second is
    // the largest a FILETIME can hold.
    for (uint64_t ticks : {0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull}) {
        const FILETIME time = fileTime(ticks);
        SYSTEMTIME got;
        SetLastError(0);
        EXPECT_FALSE(FileTimeToSystemTime(&time, &got));
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    }
}

} // namespace
