// Unsigned 128-bit integers for the fixed-point arithmetic of AbsTime: the 32-bit target has no
// native 128-bit type, so products and quotients are built from 32- and 64-bit pieces.
#pragma once

#include <cstdint>

namespace zu::tsq {

struct UInt128 {
    uint64_t low = 0;
    uint64_t high = 0;

    constexpr UInt128() = default;
    constexpr UInt128(uint64_t lowPart, uint64_t highPart) : low(lowPart), high(highPart) {}

    constexpr bool isZero() const { return low == 0 && high == 0; }
    constexpr bool topBit() const { return (high >> 63) != 0; }

    constexpr bool operator==(const UInt128 &o) const { return low == o.low && high == o.high; }
    constexpr bool operator!=(const UInt128 &o) const { return !(*this == o); }
    constexpr bool operator<(const UInt128 &o) const { return high != o.high ? high < o.high : low < o.low; }
    constexpr bool operator>=(const UInt128 &o) const { return !(*this < o); }

    constexpr UInt128 operator+(const UInt128 &o) const {
        const uint64_t sumLow = low + o.low;
        return UInt128(sumLow, high + o.high + (sumLow < low ? 1 : 0));
    }
    constexpr UInt128 operator-(const UInt128 &o) const {
        return UInt128(low - o.low, high - o.high - (low < o.low ? 1 : 0));
    }
    constexpr UInt128 negated() const { return UInt128() - *this; }
};

// Fixed-point product with 64 fraction bits: bits 64 to 191 of the full product, rounded half away
// from zero by bit 63. `overflow` is set when bits above 191 are lost or the rounding carries out.
UInt128 fixedMultiply(const UInt128 &a, const UInt128 &b, bool &overflow);

// Fixed-point quotient with 64 fraction bits: floor(a * 2^64 / b), kept to its low 128 bits.
// b must not be zero.
UInt128 fixedDivide(const UInt128 &a, const UInt128 &b);

} // namespace zu::tsq
