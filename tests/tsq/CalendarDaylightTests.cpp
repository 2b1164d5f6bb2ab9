// Calendar conversions in a zone with daylight saving (TZ=CET-1CEST): local fields carry the
// offset the platform gives for their date.
#include <gtest/gtest.h>

#include "tsq/AbsTime.h"
#include "tsq/osdep/AbsTimeToString.h"
#include "tsq/osdep/LocalDateTimeToAbsTime.h"

using namespace zu::tsq;
using namespace zu::tsq::osdep;

namespace {

// 2016-01-15 12:00:00 and 2016-07-15 12:00:00 UTC, in seconds since 1904.
constexpr int64_t kWinterNoonUtc = kSecondsFrom1904To1970 + 1452859200;
constexpr int64_t kSummerNoonUtc = kSecondsFrom1904To1970 + 1468584000;

} // namespace

TEST(CalendarDaylight, LocalFieldsAreOneHourAheadInWinterAndTwoInSummer) {
    const DateTimeFields winter = AbsTimeToDateTimeFields(AbsTime(0, kWinterNoonUtc));
    EXPECT_EQ(winter.hour, 13);
    EXPECT_EQ(winter.day, 15);
    EXPECT_EQ(winter.month, 1);
    const DateTimeFields summer = AbsTimeToDateTimeFields(AbsTime(0, kSummerNoonUtc));
    EXPECT_EQ(summer.hour, 14);
    EXPECT_EQ(summer.month, 7);
}

TEST(CalendarDaylight, LocalFieldsGiveTheirInstant) {
    EXPECT_EQ(DateTimeFieldsToAbsTime({2016, 1, 15, 13, 0, 0}), AbsTime(0, kWinterNoonUtc));
    EXPECT_EQ(DateTimeFieldsToAbsTime({2016, 7, 15, 14, 0, 0}), AbsTime(0, kSummerNoonUtc));
}

TEST(CalendarDaylight, TheLocalUnixEpochIsAnHourEarlierAndStillNoTime) {
    // 1970-01-01 01:00:00 local is the instant 0; one second later is the first with a time.
    EXPECT_TRUE(DateTimeFieldsToAbsTime({1970, 1, 1, 1, 0, 0}).isZero());
    EXPECT_EQ(DateTimeFieldsToAbsTime({1970, 1, 1, 1, 0, 1}), AbsTime(0, 2082844801));
}
