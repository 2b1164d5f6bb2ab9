// The 128-bit fixed-point value: layout, wrapping arithmetic, ordering, product and quotient.
#include <gtest/gtest.h>

#include <cstring>

#include "kxsys/kxSysTypes.h"
#include "tsq/AbsTime.h"

using zu::tsq::AbsTime;

namespace {

// The constructor takes the fraction first, in units of 2^-64 s, so 2^63 is half a second and 2^62
// a quarter.
constexpr uint64_t kHalf = uint64_t(1) << 63;
constexpr uint64_t kQuarter = uint64_t(1) << 62;
constexpr int64_t kMin64 = INT64_MIN;
constexpr int64_t kMax64 = INT64_MAX;

} // namespace

TEST(AbsTimeLayout, IsTheHostTimestampByteForByte) {
    const AbsTime t(0x0123456789ABCDEFull, -2);
    kxSysAttrTimestampUTC stamp;
    std::memcpy(&stamp, &t, sizeof stamp);
    EXPECT_EQ(stamp.fraction, 0x0123456789ABCDEFull);
    EXPECT_EQ(stamp.seconds, -2);
    // The unsigned overload must not sign-extend: 0xFFFFFFFF stays 4294967295 s, while the signed
    // one keeps -5 negative.
    EXPECT_EQ(AbsTime::fromSeconds(uint32_t(0xFFFFFFFFu)).seconds(), 0xFFFFFFFFll);
    EXPECT_EQ(AbsTime::fromSeconds(int32_t(-5)).seconds(), -5);
    EXPECT_TRUE(AbsTime().isZero());
}

TEST(AbsTimeArithmetic, AddsAndSubtractsAcrossTheFractionAndWraps) {
    const AbsTime threeQuarters(3 * kQuarter, 0);
    // 0.75 + 0.75: the fractions add up to 1.5 * 2^64, which wraps to 2^63 and carries one into
    // the seconds.
    EXPECT_EQ(threeQuarters + threeQuarters, AbsTime(kHalf, 1));
    EXPECT_EQ(AbsTime(0, 1) - AbsTime(kQuarter, 0), threeQuarters);
    // Seconds are floored and the fraction counts upwards from them, so -0.25 is held as -1 s plus
    // three quarters.
    EXPECT_EQ(-AbsTime(kQuarter, 0), AbsTime(3 * kQuarter, -1)); // -0.25 s
    EXPECT_EQ(-AbsTime(), AbsTime());
    // At the ends of the range the value wraps instead of saturating; the most negative value has
    // no positive counterpart and negates to itself.
    EXPECT_EQ(AbsTime(~uint64_t(0), kMax64) + AbsTime(1, 0), AbsTime(0, kMin64));
    EXPECT_EQ(AbsTime(0, kMin64) - AbsTime(1, 0), AbsTime(~uint64_t(0), kMax64));
    EXPECT_EQ(-AbsTime(0, kMin64), AbsTime(0, kMin64));

    AbsTime t(kHalf, 2);
    t += AbsTime(kHalf, 0);
    EXPECT_EQ(t, AbsTime(0, 3));
    // Taking 2^-64 s from exactly 3 s borrows from the seconds and leaves 2 with a fraction of all
    // ones.
    t -= AbsTime(1, 0);
    EXPECT_EQ(t, AbsTime(~uint64_t(0), 2));
}

TEST(AbsTimeArithmetic, OrdersBySignedSecondsThenUnsignedFraction) {
    // Strictly ascending. -0.25 has a larger fraction than zero, so comparing fractions before
    // seconds, or seconds as unsigned, would break the order.
    const AbsTime ordered[] = {AbsTime(0, kMin64), AbsTime(3 * kQuarter, -1), AbsTime(),
                               AbsTime(1, 0), AbsTime(kHalf, 0), AbsTime(0, 1), AbsTime(0, kMax64)};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(ordered[i], ordered[i + 1]) << i;
        EXPECT_GT(ordered[i + 1], ordered[i]) << i;
        EXPECT_LE(ordered[i], ordered[i]);
        EXPECT_GE(ordered[i], ordered[i]);
        EXPECT_NE(ordered[i], ordered[i + 1]);
    }
}

TEST(AbsTimeArithmetic, FixedPointProduct) {
    // A factor of -1.5 is written as fraction kHalf with seconds -2.
    const struct {
        AbsTime a, b, product;
    } cases[] = {
        {AbsTime(kHalf, 1), AbsTime(0, 2), AbsTime(0, 3)},                 // 1.5 * 2
        {AbsTime(kHalf, -2), AbsTime(0, 2), AbsTime(0, -3)},               // -1.5 * 2
        {AbsTime(kHalf, -2), AbsTime(kHalf, -2), AbsTime(kQuarter, 2)},    // -1.5 * -1.5 = 2.25
        {AbsTime(kHalf, 0), AbsTime(kHalf, 0), AbsTime(kQuarter, 0)},      // 0.5 * 0.5
        {AbsTime(1, 0), AbsTime(kHalf, 0), AbsTime(1, 0)},                 // half of 2^-64 rounds away
        {-AbsTime(1, 0), AbsTime(kHalf, 0), -AbsTime(1, 0)},               // ... from zero, both sides
        {AbsTime(1, 0), AbsTime(kHalf - 1, 0), AbsTime()},                 // below half: gone
        {AbsTime(0, 123456789), AbsTime(0, 10000000), AbsTime(0, 1234567890000000)},
        {AbsTime(), AbsTime(0, kMax64), AbsTime()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.a.multiply(c.b), c.product) << c.a.seconds() << "+" << c.a.fraction();
        EXPECT_EQ(c.b.multiply(c.a), c.product);
    }
}

TEST(AbsTimeArithmetic, FixedPointQuotientAndRemainder) {
    // Inexact quotients are cut, and the remainder holds what is left: 3 * 0x5555555555555555 is
    // 2^64 - 1, so 1 / 3 leaves one unit of 2^-64 s. In the same way 7 / 1.5 gives 4.666... and
    // leaves one unit.
    const struct {
        AbsTime a, b, quotient, remainder;
    } cases[] = {
        {AbsTime(0, 3600), AbsTime(0, 60), AbsTime(0, 60), AbsTime()},
        {AbsTime(0, -90), AbsTime(0, 60), AbsTime(kHalf, -2), AbsTime()},         // -1.5
        {AbsTime(0, 90), AbsTime(0, -60), AbsTime(kHalf, -2), AbsTime()},
        {AbsTime(0, 1), AbsTime(0, 3), AbsTime(0x5555555555555555ull, 0), AbsTime(1, 0)},
        {AbsTime(0, 3), AbsTime(kHalf, 0), AbsTime(0, 6), AbsTime()},             // general divisor
        {AbsTime(0, 7), AbsTime(kHalf, 1), AbsTime(0xAAAAAAAAAAAAAAAAull, 4), AbsTime(1, 0)},
        {AbsTime(0, 86400 * 2 + 43200), AbsTime(0, 86400), AbsTime(kHalf, 2), AbsTime()},
        {AbsTime(), AbsTime(0, 60), AbsTime(), AbsTime()},
    };
    for (const auto &c : cases) {
        // Starts at a value that no case expects, so a division that leaves the remainder
        // unwritten fails even where it should be zero.
        AbsTime remainder(5, 5);
        EXPECT_EQ(c.a.divide(c.b, &remainder), c.quotient) << c.a.seconds() << " / " << c.b.seconds();
        EXPECT_EQ(remainder, c.remainder) << c.a.seconds() << " / " << c.b.seconds();
        EXPECT_EQ(c.a.divide(c.b), c.quotient);
    }
}
