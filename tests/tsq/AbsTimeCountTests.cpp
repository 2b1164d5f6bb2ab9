// Counts of time units: scaling, the four rounding modes, statuses, and the platform counts
// (seconds since 1970, file-time ticks) built on them.
#include <gtest/gtest.h>

#include "tsq/AbsTime.h"
#include "tsq/Exception.h"

using namespace zu::tsq;

namespace {

constexpr uint64_t kHalf = uint64_t(1) << 63;
constexpr uint64_t kQuarter = uint64_t(1) << 62;

struct Counted {
    int64_t count;
    int32_t status;
};

// The status goes in as well as out: toCount sees the value passed here, which lets a test check
// whether an earlier failure survives the call.
Counted count(const AbsTime &t, uint32_t unit, uint32_t mode, int32_t status = 0) {
    const int64_t n = t.toCount(unit, mode, &status);
    return {n, status};
}

AbsTime seconds(double s) {
    // exact for the halves and quarters used here
    const double whole = s < 0 && s != int64_t(s) ? double(int64_t(s) - 1) : double(int64_t(s));
    // The whole part is the floor, so the rest is 0, 1, 2 or 3 quarters. For -1.25 the cast gives
    // -1, the floor is -2, and the remaining 0.75 becomes three quarters: AbsTime(3 * kQuarter,
    // -2).
    return AbsTime(uint64_t((s - whole) * 4) * kQuarter, int64_t(whole));
}

} // namespace

TEST(AbsTimeCount, RoundingModesAtHalvesOnBothSidesOfZero) {
    // Negative values are stored floored, -2.5 as -3 s plus a half, so rounding toward zero has to
    // step up from the stored seconds while rounding down keeps them. Ties go to the even
    // neighbour: 2.5 to 2, 3.5 to 4.
    const struct {
        double value;
        int64_t nearest, towardZero, up, down;
    } cases[] = {
        {2.5, 2, 2, 3, 2},    {3.5, 4, 3, 4, 3},    {-2.5, -2, -2, -2, -3}, {-3.5, -4, -3, -3, -4},
        {0.5, 0, 0, 1, 0},    {-0.5, 0, 0, 0, -1},  {1.25, 1, 1, 2, 1},     {-1.25, -1, -1, -1, -2},
        {2.75, 3, 2, 3, 2},   {-2.75, -3, -2, -2, -3}, {7, 7, 7, 7, 7},     {-7, -7, -7, -7, -7},
        {0, 0, 0, 0, 0},      {-0.25, 0, 0, 0, -1},
    };
    for (const auto &c : cases) {
        const AbsTime t = seconds(c.value);
        // Modes 1 to 4 index these columns, so the order here must follow the mode numbers.
        const int64_t expected[] = {c.nearest, c.towardZero, c.up, c.down};
        for (uint32_t mode = 1; mode <= 4; ++mode) {
            const Counted r = count(t, kUnitSeconds, mode);
            EXPECT_EQ(r.count, expected[mode - 1]) << c.value << " mode " << mode;
            EXPECT_EQ(r.status, 0) << c.value << " mode " << mode; // small negatives are no overflow
        }
    }
}

TEST(AbsTimeCount, ScalesByEachUnit) {
    const AbsTime ninetySeconds(0, 90);
    const AbsTime oneAndHalf(kHalf, 1);
    // Every case rounds to nearest even. 1.5 s is 15000000 ticks of 100 ns; three days and 43201 s
    // before zero is just past -3.5 days and so gives -4.
    const struct {
        AbsTime t;
        uint32_t unit;
        int64_t expected;
    } cases[] = {
        {oneAndHalf, kUnitAttoseconds, 1500000000000000000},
        {oneAndHalf, kUnitFemtoseconds, 1500000000000000},
        {oneAndHalf, kUnitPicoseconds, 1500000000000},
        {oneAndHalf, kUnitNanoseconds, 1500000000},
        {oneAndHalf, kUnitFileTimeTicks, 15000000},
        {oneAndHalf, kUnitMicroseconds, 1500000},
        {oneAndHalf, kUnitMilliseconds, 1500},
        {oneAndHalf, kUnitSeconds, 2},
        {ninetySeconds, kUnitMinutes, 2},        // 1.5 min: to the even neighbour
        {AbsTime(0, 150), kUnitMinutes, 2},      // 2.5 min
        {AbsTime(0, -150), kUnitMinutes, -2},
        {AbsTime(0, 5400), kUnitHours, 2},       // 1.5 h
        {AbsTime(0, 86400 * 3 + 1), kUnitDays, 3},
        {AbsTime(0, -86400 * 3 - 43201), kUnitDays, -4},
        {AbsTime(1, 0), kUnitAttoseconds, 0},    // 0.054 as
        {-AbsTime(1, 0), kUnitAttoseconds, 0},
    };
    for (const auto &c : cases) {
        const Counted r = count(c.t, c.unit, kRoundToNearestEven);
        EXPECT_EQ(r.count, c.expected) << std::hex << c.unit;
        EXPECT_EQ(r.status, 0) << std::hex << c.unit;
    }
}

TEST(AbsTimeCount, UnknownUnitOrModeReportsWithoutDisplacingAnEarlierFailure) {
    const AbsTime t(kHalf, 90); // 90.5 s
    const Counted unknownUnit = count(t, 0x36CAD7C8, kRoundToNearestEven);
    EXPECT_EQ(unknownUnit.status, kStatusBadUnitOrMode);
    EXPECT_EQ(unknownUnit.count, 90); // unscaled, then rounded to even
    // A negative status that is already there stays, while a positive one such as 3 does not count
    // as a failure and is replaced.
    EXPECT_EQ(count(t, 0x36CAD7C8, kRoundToNearestEven, -7).status, -7);
    EXPECT_EQ(count(t, 0x36CAD7C8, kRoundToNearestEven, 3).status, kStatusBadUnitOrMode);

    const Counted unknownMode = count(AbsTime(3 * kQuarter, 4), kUnitSeconds, 5);
    EXPECT_EQ(unknownMode.status, kStatusBadUnitOrMode);
    EXPECT_EQ(unknownMode.count, 4); // toward zero
    // Mode 0 is unknown too and falls back to truncation: -4.75 gives -4, where rounding down
    // would give -5.
    EXPECT_EQ(count(seconds(-4.75), kUnitSeconds, 0).count, -4);

    // The status pointer may be null; the count is still scaled and rounded.
    EXPECT_EQ(t.toCount(kUnitMilliseconds, kRoundToNearestEven, nullptr), 90500);
}

TEST(AbsTimeCount, OverflowIsReported) {
    // Overflow can come from the rounding step as well as from scaling: INT64_MAX plus a fraction
    // fits until it is rounded up. Ten seconds are 10^19 attoseconds, above the limit of about
    // 9.22 * 10^18.
    const struct {
        AbsTime t;
        uint32_t unit;
        uint32_t mode;
    } cases[] = {
        {AbsTime(3 * kQuarter, INT64_MAX), kUnitSeconds, kRoundToNearestEven},
        {AbsTime(1, INT64_MAX), kUnitSeconds, kRoundTowardPositive},
        {AbsTime(0, 10), kUnitAttoseconds, kRoundToNearestEven},          // 10^19 as
        {AbsTime(0, -10), kUnitAttoseconds, kRoundToNearestEven},
        {AbsTime(0, int64_t(1) << 40), kUnitAttoseconds, kRoundTowardZero}, // the product loses its top bits
        {AbsTime(0, int64_t(1) << 62), kUnitNanoseconds, kRoundTowardZero},
        {AbsTime(0, INT64_MAX / 1000 + 1), kUnitMilliseconds, kRoundToNearestEven},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(count(c.t, c.unit, c.mode).status, kStatusOverflow) << c.t.seconds() << " " << std::hex << c.unit;
        // The overflow does not replace a failure that was passed in.
        EXPECT_EQ(count(c.t, c.unit, c.mode, -1).status, -1);
    }
    // The largest whole second that still fits in milliseconds: 9223372036854775 * 1000 is 807
    // below INT64_MAX. One second more is among the overflows above.
    EXPECT_EQ(count(AbsTime(0, INT64_MAX / 1000), kUnitMilliseconds, kRoundToNearestEven).status, 0);
    // The most negative second plus a half moves up by one toward zero, so it cannot overflow.
    EXPECT_EQ(count(AbsTime(kHalf, INT64_MIN), kUnitSeconds, kRoundTowardZero).count, INT64_MIN + 1);
    // Rounding down drops the quarter and lands exactly on INT64_MIN, which is a valid count and
    // must not be taken for an overflow.
    const Counted floorOfMostNegative = count(AbsTime(kQuarter, INT64_MIN), kUnitSeconds, kRoundTowardNegative);
    EXPECT_EQ(floorOfMostNegative.count, INT64_MIN);
    EXPECT_EQ(floorOfMostNegative.status, 0);
}

TEST(AbsTimePlatformCounts, UnixSeconds) {
    // Zero is the start of 1904, so a Unix count is shifted by the seconds between 1904 and 1970
    // in each direction.
    EXPECT_EQ(AbsTime::fromTimeT(0), AbsTime(0, kSecondsFrom1904To1970));
    EXPECT_EQ(AbsTime::fromTimeT(-kSecondsFrom1904To1970), AbsTime());
    EXPECT_EQ(AbsTime(0, kSecondsFrom1904To1970).toTimeT(true), 0);
    // With true the count is rounded to nearest even, so both 1.5 and 2.5 give 2; with false the
    // fraction is dropped, so 2.75 gives 2.
    EXPECT_EQ(AbsTime(kHalf, kSecondsFrom1904To1970 + 1).toTimeT(true), 2);
    EXPECT_EQ(AbsTime(kHalf, kSecondsFrom1904To1970 + 2).toTimeT(true), 2);
    EXPECT_EQ(AbsTime(3 * kQuarter, kSecondsFrom1904To1970 + 2).toTimeT(false), 2);
    EXPECT_EQ(AbsTime().toTimeT(true), -kSecondsFrom1904To1970);
}

TEST(AbsTimePlatformCounts, FileTimeTicks) {
    // File times count 100 ns ticks from 1601: the 9561628800 s up to 1904 make 95616288000000000
    // ticks.
    EXPECT_EQ(AbsTime(0, -kSecondsFrom1601To1904).toFileTime(), 0);
    EXPECT_EQ(AbsTime().toFileTime(), 95616288000000000);
    // just below and just above half a tick
    const uint64_t halfTick = 922337203685; // 2^64 / 2e7, truncated
    // The truncated constant is slightly less than half a tick and rounds away; two units more
    // pass the half and add one tick.
    EXPECT_EQ(AbsTime(halfTick, 0).toFileTime(), 95616288000000000);
    EXPECT_EQ(AbsTime(halfTick + 2, 0).toFileTime(), 95616288000000001);
}

TEST(AbsTimePlatformCounts, OverflowRaisesOutOfRange) {
    // Moving the origin to 1970 subtracts from the seconds, so values this close to INT64_MIN
    // leave the 64-bit range.
    const AbsTime beyond[] = {AbsTime(0, INT64_MIN), AbsTime(0, INT64_MIN + 5)};
    for (const AbsTime &t : beyond) {
        try {
            t.toTimeT(true);
            ADD_FAILURE() << "no exception";
        } catch (const exception::OutOfRange &e) {
            EXPECT_STREQ(e.sourceFile(), "tsq/AbsTime");
        }
    }
    // The first overflows when the seconds from 1601 are added. 2^40 s passes that step but not
    // the scaling: times 10^7 it is about 1.1 * 10^19 ticks, too many on either side of zero.
    const AbsTime tooLate[] = {AbsTime(0, INT64_MAX - 5), AbsTime(0, int64_t(1) << 40),
                               AbsTime(0, -(int64_t(1) << 40))};
    for (const AbsTime &t : tooLate) {
        try {
            t.toFileTime();
            ADD_FAILURE() << "no exception for " << t.seconds();
        } catch (const exception::OutOfRange &e) {
            EXPECT_STREQ(e.sourceFile(), "tsq/AbsTime");
        }
    }
    // At the upper end the shift reduces the value, so even INT64_MAX seconds convert without an
    // exception.
    EXPECT_EQ(AbsTime(0, INT64_MAX).toTimeT(true), INT64_MAX - kSecondsFrom1904To1970);
}
