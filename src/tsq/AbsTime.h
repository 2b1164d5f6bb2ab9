// Absolute time: a signed 128-bit fixed-point count of seconds (64 fraction bits) since
// 1904-01-01 00:00:00 UTC, laid out as the host's kxSysAttrTimestampUTC.
#pragma once

#include <cstdint>

namespace zu::tsq {

inline constexpr int64_t kSecondsFrom1904To1970 = 2082844800;
inline constexpr int64_t kSecondsFrom1601To1904 = 9561628800;

// Units of toCount.
inline constexpr uint32_t kUnitAttoseconds = 0x36CAD7B7;
inline constexpr uint32_t kUnitFemtoseconds = 0x36CAD7BA;
inline constexpr uint32_t kUnitPicoseconds = 0x36CAD7BD;
inline constexpr uint32_t kUnitNanoseconds = 0x36CAD7C0;
inline constexpr uint32_t kUnitFileTimeTicks = 0x36CAD7C2; // 100 ns
inline constexpr uint32_t kUnitMicroseconds = 0x36CAD7C3;
inline constexpr uint32_t kUnitMilliseconds = 0x36CAD7C6;
inline constexpr uint32_t kUnitSeconds = 0x36CAD7C9;
inline constexpr uint32_t kUnitMinutes = 0x36CAD7CB;
inline constexpr uint32_t kUnitHours = 0x36CAD7CD;
inline constexpr uint32_t kUnitDays = 0x36CAD7CF;

// Rounding modes of toCount.
inline constexpr uint32_t kRoundToNearestEven = 1;
inline constexpr uint32_t kRoundTowardZero = 2;
inline constexpr uint32_t kRoundTowardPositive = 3;
inline constexpr uint32_t kRoundTowardNegative = 4;

// Conversion statuses; the first failure stored survives later ones.
inline constexpr int32_t kStatusBadUnitOrMode = -50003;
inline constexpr int32_t kStatusOverflow = -50175;

class AbsTime {
public:
    constexpr AbsTime() = default;
    constexpr AbsTime(uint64_t fraction, int64_t seconds) : fraction_(fraction), seconds_(seconds) {}
    static constexpr AbsTime fromSeconds(int32_t s) { return AbsTime(0, s); }
    static constexpr AbsTime fromSeconds(uint32_t s) { return AbsTime(0, int64_t(s)); }
    static AbsTime fromTimeT(int64_t t);

    constexpr uint64_t fraction() const { return fraction_; }
    constexpr int64_t seconds() const { return seconds_; }
    constexpr bool isZero() const { return fraction_ == 0 && seconds_ == 0; }
    bool isNegative() const { return seconds_ < 0; }

    AbsTime operator+(const AbsTime &other) const;
    AbsTime operator-(const AbsTime &other) const;
    AbsTime operator-() const;
    AbsTime &operator+=(const AbsTime &other);
    AbsTime &operator-=(const AbsTime &other);
    bool operator==(const AbsTime &other) const;
    bool operator!=(const AbsTime &other) const;
    bool operator<(const AbsTime &other) const;
    bool operator>(const AbsTime &other) const;
    bool operator<=(const AbsTime &other) const;
    bool operator>=(const AbsTime &other) const;

    // Fixed-point product and quotient of two 128-bit values (signed).
    AbsTime multiply(const AbsTime &other) const;
    AbsTime divide(const AbsTime &divisor, AbsTime *remainder = nullptr) const;

    // Signed count of `unit` rounded by `mode`; failures go into *status (may be null).
    int64_t toCount(uint32_t unit, uint32_t mode, int32_t *status) const;
    // Seconds since 1970; throws OutOfRange when the conversion overflows.
    int64_t toTimeT(bool roundToNearest) const;
    // 100-ns ticks since 1601; throws OutOfRange when the conversion overflows.
    int64_t toFileTime() const;

private:
    uint64_t fraction_ = 0;
    int64_t seconds_ = 0;
};

static_assert(sizeof(AbsTime) == 16, "AbsTime is the 16 bytes of kxSysAttrTimestampUTC");

} // namespace zu::tsq
