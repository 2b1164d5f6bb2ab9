/*
 * Does signed arithmetic on fixed-point seconds and turns times into rounded integer counts.
 * Products and quotients are computed on unsigned magnitudes and get their sign back afterwards,
 * while sums work directly on the 128-bit pattern. A count is made by scaling to the unit,
 * truncating toward zero and then correcting by the rounding mode, with failures gathered in one
 * status. The conversions to other epochs shift the time first, pass the same status on to the
 * count and throw if either step overflowed.
 */
#include "tsq/AbsTime.h"

#include "tsq/Exception.h"
#include "tsq/UInt128.h"

namespace zu::tsq {

namespace {

// Throw sites of the overflowing conversions: a time beyond the range of the count gives no time
// to its callers instead of a wrapped one.
constexpr const char *kModule = "tsq/AbsTime";
constexpr int32_t kToTimeTOverflowLine = 320;
constexpr int32_t kToFileTimeOverflowLine = 345;

// Half a second as a fraction, and also the sign bit when used as the high word.
constexpr uint64_t kHalf = uint64_t(1) << 63;

UInt128 raw(const AbsTime &t) { return UInt128(t.fraction(), uint64_t(t.seconds())); }
AbsTime fromRaw(const UInt128 &v) { return AbsTime(v.low, int64_t(v.high)); }
// The most negative value negates to itself; read as unsigned, that pattern is its correct
// magnitude, 2^127.
UInt128 magnitude(const AbsTime &t) { return t.isNegative() ? raw(t).negated() : raw(t); }
AbsTime withSign(const UInt128 &magnitude, bool negative) {
    return fromRaw(negative ? magnitude.negated() : magnitude);
}

// The first failure survives later ones.
void report(int32_t &status, int32_t code) {
    // Failure codes are negative, so a status that is already negative on entry is kept.
    if (status >= 0)
        status = code;
}

// A result that lost its sign to a wrap; zero has no sign to lose.
bool signFlipped(const AbsTime &before, const AbsTime &after) {
    return !after.isZero() && after.isNegative() != before.isNegative();
}

AbsTime signedProduct(const AbsTime &a, const AbsTime &b, bool &overflow) {
    const bool negative = a.isNegative() != b.isNegative();
    const UInt128 product = fixedMultiply(magnitude(a), magnitude(b), overflow);
    const UInt128 mostNegative(0, kHalf);
    // A magnitude with its top bit set does not fit the signed format, except exactly 2^127 under
    // a negative sign.
    if (product.topBit() && !(negative && product == mostNegative))
        overflow = true;
    return withSign(product, negative);
}

enum class Scaling { None, Multiply, Divide };

struct UnitScale {
    uint32_t unit;
    Scaling scaling;
    uint64_t factor;
};

// The factor is units per second for Multiply and seconds per unit for Divide, which keeps every
// factor a whole number.
constexpr UnitScale kUnitScales[] = {
    {kUnitAttoseconds, Scaling::Multiply, 0x0DE0B6B3A7640000},
    {kUnitFemtoseconds, Scaling::Multiply, 0x00038D7EA4C68000},
    {kUnitPicoseconds, Scaling::Multiply, 0x000000E8D4A51000},
    {kUnitNanoseconds, Scaling::Multiply, 1000000000},
    {kUnitFileTimeTicks, Scaling::Multiply, 10000000},
    {kUnitMicroseconds, Scaling::Multiply, 1000000},
    {kUnitMilliseconds, Scaling::Multiply, 1000},
    {kUnitSeconds, Scaling::None, 1},
    {kUnitMinutes, Scaling::Divide, 60},
    {kUnitHours, Scaling::Divide, 3600},
    {kUnitDays, Scaling::Divide, 86400},
};

const UnitScale *findUnit(uint32_t unit) {
    for (const UnitScale &scale : kUnitScales)
        if (scale.unit == unit)
            return &scale;
    return nullptr;
}

// An unknown unit leaves the time unscaled and an overflowed product is still returned, so only
// the status tells a caller that the result is unusable.
AbsTime scaled(const AbsTime &time, uint32_t unit, int32_t &status) {
    const UnitScale *scale = findUnit(unit);
    if (scale == nullptr) {
        report(status, kStatusBadUnitOrMode);
        return time;
    }
    const AbsTime factor(0, int64_t(scale->factor));
    switch (scale->scaling) {
    case Scaling::Multiply: {
        bool overflow = false;
        const AbsTime product = signedProduct(time, factor, overflow);
        if (overflow || signFlipped(time, product))
            report(status, kStatusOverflow);
        return product;
    }
    case Scaling::Divide:
        // The quotient keeps its fraction for the later rounding: 90 seconds in minutes is 1.5.
        return time.divide(factor);
    case Scaling::None:
        break;
    }
    return time;
}

// Whole seconds since `epochOffset` seconds before our epoch; a shift that wraps is an overflow.
AbsTime shiftedEpoch(const AbsTime &time, int64_t epochOffset, int32_t &status) {
    const AbsTime shifted = time + AbsTime(0, epochOffset);
    // A sum can wrap only if both terms have the same sign. With opposite signs a flip just means
    // the time lies on the other side of the new epoch: time 0 shifted by -2082844800 is negative
    // without any overflow.
    if (signFlipped(time, shifted) && (epochOffset < 0) == time.isNegative())
        report(status, kStatusOverflow);
    return shifted;
}

} // namespace

AbsTime AbsTime::fromTimeT(int64_t t) {
    // Added as unsigned because signed overflow would be undefined; a t too close to the maximum
    // wraps.
    return AbsTime(0, int64_t(uint64_t(t) + uint64_t(kSecondsFrom1904To1970)));
}

AbsTime AbsTime::operator+(const AbsTime &other) const { return fromRaw(raw(*this) + raw(other)); }
AbsTime AbsTime::operator-(const AbsTime &other) const { return fromRaw(raw(*this) - raw(other)); }
AbsTime AbsTime::operator-() const { return fromRaw(raw(*this).negated()); }

AbsTime &AbsTime::operator+=(const AbsTime &other) { return *this = *this + other; }
AbsTime &AbsTime::operator-=(const AbsTime &other) { return *this = *this - other; }

bool AbsTime::operator==(const AbsTime &other) const {
    return seconds_ == other.seconds_ && fraction_ == other.fraction_;
}
bool AbsTime::operator!=(const AbsTime &other) const { return !(*this == other); }
bool AbsTime::operator<(const AbsTime &other) const {
    // The fraction counts upward even below zero (-0.5 is seconds -1 with fraction 2^63), so
    // comparing the seconds first and then the unsigned fraction orders both signs correctly.
    return seconds_ != other.seconds_ ? seconds_ < other.seconds_ : fraction_ < other.fraction_;
}
bool AbsTime::operator>(const AbsTime &other) const { return other < *this; }
bool AbsTime::operator<=(const AbsTime &other) const { return !(other < *this); }
bool AbsTime::operator>=(const AbsTime &other) const { return !(*this < other); }

AbsTime AbsTime::multiply(const AbsTime &other) const {
    bool overflow = false; // callers see an overflow as a change of sign
    return signedProduct(*this, other, overflow);
}

AbsTime AbsTime::divide(const AbsTime &divisor, AbsTime *remainder) const {
    // A zero dividend is answered before the divisor is looked at.
    if (isZero()) {
        if (remainder != nullptr)
            *remainder = AbsTime();
        return AbsTime();
    }
    const UInt128 quotient = fixedDivide(magnitude(*this), magnitude(divisor));
    // The quotient is not cut to a whole number, so the remainder is just what 64 fraction bits
    // could not express: 1 / 3 leaves 2^-64. It takes the sign of the dividend.
    if (remainder != nullptr) {
        bool overflow = false;
        const UInt128 taken = fixedMultiply(quotient, magnitude(divisor), overflow);
        *remainder = withSign(magnitude(*this) - taken, isNegative());
    }
    return withSign(quotient, isNegative() != divisor.isNegative());
}

int64_t AbsTime::toCount(uint32_t unit, uint32_t mode, int32_t *status) const {
    int32_t privateStatus = 0;
    int32_t &result = status != nullptr ? *status : privateStatus;

    const AbsTime v = scaled(*this, unit, result);
    const bool negative = v.isNegative();

    // w: v truncated toward zero; dropped: the magnitude truncation took away, below one second.
    AbsTime w(0, v.seconds());
    uint64_t dropped = v.fraction();
    // The seconds word is the floor of the value, so a negative one with a fraction must go up by
    // one: -2.25 is stored as -3 + 0.75, which gives w = -2 and dropped = 0.25.
    if (negative) {
        if (v.fraction() != 0)
            w = AbsTime(0, v.seconds() + 1);
        dropped = uint64_t(0) - v.fraction();
    }

    const AbsTime one(0, 1);
    switch (mode) {
    case kRoundToNearestEven:
        // A step here leads away from zero, and a tie takes it only from an odd w: 2.5 stays 2,
        // 3.5 becomes 4, -2.5 stays -2.
        if (dropped > kHalf || (dropped == kHalf && (w.seconds() & 1) != 0))
            w = negative ? w - one : w + one;
        break;
    case kRoundTowardZero:
        return w.seconds(); // truncation stays in range
    case kRoundTowardPositive:
        if (!negative && dropped != 0)
            w += one;
        break;
    case kRoundTowardNegative:
        if (negative && dropped != 0)
            w -= one;
        break;
    default:
        // The truncated value is still returned for an unknown mode.
        report(result, kStatusBadUnitOrMode);
        break;
    }
    // Rounding up from the largest seconds value wraps to a negative one. A negative value that
    // rounds to zero, such as -0.25, does not count as a flip.
    if (signFlipped(v, w))
        report(result, kStatusOverflow);
    return w.seconds();
}

int64_t AbsTime::toTimeT(bool roundToNearest) const {
    int32_t status = 0;
    const AbsTime sinceUnixEpoch = shiftedEpoch(*this, -kSecondsFrom1904To1970, status);
    const int64_t count =
        sinceUnixEpoch.toCount(kUnitSeconds, roundToNearest ? kRoundToNearestEven : kRoundTowardZero, &status);
    // The shift and the count share this status, so a wrap in either throws. Unit and mode are
    // valid constants here, so no other failure can arise.
    if (status == kStatusOverflow)
        throw exception::withSource(exception::OutOfRange(), kModule, kToTimeTOverflowLine);
    return count;
}

int64_t AbsTime::toFileTime() const {
    int32_t status = 0;
    const AbsTime sinceFileTimeEpoch = shiftedEpoch(*this, kSecondsFrom1601To1904, status);
    // Time 0 becomes 9561628800 seconds, or 95616288000000000 ticks; the count overflows once the
    // shifted time passes about 9.2 * 10^11 seconds.
    const int64_t ticks = sinceFileTimeEpoch.toCount(kUnitFileTimeTicks, kRoundToNearestEven, &status);
    if (status == kStatusOverflow)
        throw exception::withSource(exception::OutOfRange(), kModule, kToFileTimeOverflowLine);
    return ticks;
}

} // namespace zu::tsq
