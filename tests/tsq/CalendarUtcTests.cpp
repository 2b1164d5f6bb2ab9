// Calendar conversions with the local zone pinned to UTC (TZ=UTC0): the two bag conversions, their
// refusals, and the file-time path for times the C runtime does not break down.
#include <gtest/gtest.h>

#include <ctime>

#include "DateTimeFieldsSupport.h"
#include "tsq/AbsTime.h"
#include "tsq/osdep/AbsTimeToString.h"
#include "tsq/osdep/LocalDateTimeToAbsTime.h"

using namespace zu::tsq;
using namespace zu::tsq::osdep;

namespace {

constexpr uint64_t kHalf = uint64_t(1) << 63;

// Seconds from 1904-01-01 to the start of 2016-03-01 UTC.
constexpr int64_t k2016March1 = kSecondsFrom1904To1970 + 1456790400;

// A record with -1 in every field stands for the absent time and pairs with the zero AbsTime in
// both directions.
constexpr DateTimeFields kNoTime{-1, -1, -1, -1, -1, -1};

} // namespace

TEST(CalendarUtc, ZeroTimeAndNoTimeCorrespond) {
    EXPECT_EQ(AbsTimeToDateTimeFields(AbsTime()), kNoTime);
    EXPECT_TRUE(DateTimeFieldsToAbsTime(kNoTime).isZero());
}

TEST(CalendarUtc, TheUnixEpochItselfIsRefusedOneSecondLaterIsNot) {
    // The epoch has Unix count 0, which gives the same result as a record without a time; the next
    // second, count 1, is the first to convert, to 2082844800 + 1.
    EXPECT_TRUE(DateTimeFieldsToAbsTime({1970, 1, 1, 0, 0, 0}).isZero());
    EXPECT_EQ(DateTimeFieldsToAbsTime({1970, 1, 1, 0, 0, 1}), AbsTime(0, 2082844801));
    EXPECT_EQ(AbsTimeToDateTimeFields(AbsTime(0, 2082844801)), (DateTimeFields{1970, 1, 1, 0, 0, 1}));
}

TEST(CalendarUtc, RoundTripsALocalTime) {
    const DateTimeFields fields{2016, 3, 1, 12, 34, 56};
    const AbsTime t = DateTimeFieldsToAbsTime(fields);
    EXPECT_EQ(t, AbsTime(0, k2016March1 + 12 * 3600 + 34 * 60 + 56));
    EXPECT_EQ(AbsTimeToDateTimeFields(t), fields);
}

TEST(CalendarUtc, HalfSecondsRoundToTheEvenSecond) {
    // Conversion to fields rounds to nearest even: 10.5 gives second 10 and 11.5 gives 12. One
    // unit of 2^-64 s above the half is enough to reach 11.
    EXPECT_EQ(AbsTimeToDateTimeFields(AbsTime(kHalf, k2016March1 + 10)), (DateTimeFields{2016, 3, 1, 0, 0, 10}));
    EXPECT_EQ(AbsTimeToDateTimeFields(AbsTime(kHalf, k2016March1 + 11)), (DateTimeFields{2016, 3, 1, 0, 0, 12}));
    EXPECT_EQ(AbsTimeToDateTimeFields(AbsTime(kHalf + 1, k2016March1 + 10)),
              (DateTimeFields{2016, 3, 1, 0, 0, 11}));
}

TEST(CalendarUtc, OutOfRangeFieldsAreNormalisedByThePlatform) {
    // Month 13 of 2015 is January 2016, day 30 of a 29-day February is March 1, and second -1 is
    // the last second of the day before.
    EXPECT_EQ(DateTimeFieldsToAbsTime({2015, 13, 1, 0, 0, 0}), DateTimeFieldsToAbsTime({2016, 1, 1, 0, 0, 0}));
    EXPECT_EQ(DateTimeFieldsToAbsTime({2016, 2, 30, 0, 0, 0}), DateTimeFieldsToAbsTime({2016, 3, 1, 0, 0, 0}));
    EXPECT_EQ(DateTimeFieldsToAbsTime({2016, 3, 1, 0, 0, -1}), AbsTime(0, k2016March1 - 1));
}

TEST(CalendarUtc, RecordsWithoutATimeGiveZero) {
    const DateTimeFields refused[] = {
        {1903, 12, 31, 23, 59, 59}, // before the first year with a time, whatever the platform says
        {1904, 1, 1, 0, 0, 0},      // before 1970: the C runtime gives no positive count
        {1969, 12, 31, 23, 59, 59},
        {INT32_MIN, 1, 1, 0, 0, 0},
        {2016, INT32_MIN, 1, 0, 0, 0}, // a month the runtime's fields cannot even hold
    };
    for (const DateTimeFields &fields : refused)
        EXPECT_TRUE(DateTimeFieldsToAbsTime(fields).isZero()) << fields;
}

TEST(CalendarUtc, TimesBefore1970GoThroughTheFileTimePathAndAreTruncated) {
    // 1900-06-15 10:20:30.75 UTC
    const int64_t s1900June15 = -(4 * 365) * int64_t(86400) + (31 + 28 + 31 + 30 + 31 + 14) * int64_t(86400);
    // The fraction is three quarters. Rounding to nearest would give second 31, so the expected 30
    // shows that this path cuts it off.
    const AbsTime t(3 * (kHalf / 2), s1900June15 + 10 * 3600 + 20 * 60 + 30);
    EXPECT_EQ(AbsTimeToDateTimeFields(t), (DateTimeFields{1900, 6, 15, 10, 20, 30}));

    const std::tm fields = AbsTimeToLocalTm(t, true);
    // The std::tm conventions apply: years count from 1900 and months from 0, so June 1900 is 0
    // and 5. A negative tm_isdst means that daylight saving is not known.
    EXPECT_EQ(fields.tm_year, 0);
    EXPECT_EQ(fields.tm_mon, 5);
    EXPECT_EQ(fields.tm_isdst, -1);
}

TEST(CalendarUtc, FileTimePathFillsWeekdayAndDayOfYear) {
    // March 1 is day 59 in 1900 but day 60 in 1960, which has a February 29. The 14 added to 56 *
    // 365 counts the leap days from 1904 to 1956. Weekdays count from Sunday as 0, so 4 is a
    // Thursday.
    const struct {
        int64_t seconds; // since 1904
        int year, yday, wday;
    } cases[] = {
        {-(4 * 365) * int64_t(86400) + 59 * int64_t(86400), 0, 59, 4}, // 1900-03-01, not a leap year
        {(56 * 365 + 14) * int64_t(86400) + 60 * int64_t(86400), 60, 60, 2}, // 1960-03-01, leap year
        {(56 * 365 + 14) * int64_t(86400) + 59 * int64_t(86400), 60, 59, 1}, // 1960-02-29
    };
    for (const auto &c : cases) {
        const std::tm fields = AbsTimeToLocalTm(AbsTime(0, c.seconds), false);
        EXPECT_EQ(fields.tm_year, c.year);
        EXPECT_EQ(fields.tm_yday, c.yday) << c.seconds;
        EXPECT_EQ(fields.tm_wday, c.wday) << c.seconds;
    }
}

TEST(CalendarUtc, TimesWithoutACalendarDateGiveNoTime) {
    // 10000-01-01 and later, before 1601, and counts beyond any platform range
    const int64_t year10000 = kSecondsFrom1904To1970 + 253402300800;
    // The last second of 9999 still converts, which puts the limit exactly at the first value
    // below.
    EXPECT_EQ(AbsTimeToDateTimeFields(AbsTime(0, year10000 - 1)), (DateTimeFields{9999, 12, 31, 23, 59, 59}));
    // The second value is one second before the start of 1601, where file times begin. The INT64
    // extremes must come back as no time too, not as an exception.
    const AbsTime none[] = {AbsTime(0, year10000), AbsTime(0, -kSecondsFrom1601To1904 - 1),
                            AbsTime(0, INT64_MAX), AbsTime(0, INT64_MIN)};
    for (const AbsTime &t : none)
        EXPECT_EQ(AbsTimeToDateTimeFields(t), kNoTime) << t.seconds();
}
