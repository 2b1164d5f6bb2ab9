#include "tsq/UInt128.h"

namespace zu::tsq {

namespace {

constexpr int kLimbs = 4; // 32-bit limbs of a 128-bit value, least significant first

void toLimbs(const UInt128 &v, uint32_t (&limbs)[kLimbs]) {
    limbs[0] = uint32_t(v.low);
    limbs[1] = uint32_t(v.low >> 32);
    limbs[2] = uint32_t(v.high);
    limbs[3] = uint32_t(v.high >> 32);
}

uint64_t join(uint32_t lowLimb, uint32_t highLimb) { return uint64_t(highLimb) << 32 | lowLimb; }

// a * 2^64 / (d * 2^64) for a divisor of d whole units, d below 2^32: short division of a by d.
UInt128 divideByWholeUnits(const UInt128 &a, uint32_t d) {
    uint32_t limbs[kLimbs];
    toLimbs(a, limbs);
    uint64_t remainder = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
        const uint64_t part = remainder << 32 | limbs[i];
        limbs[i] = uint32_t(part / d);
        remainder = part % d;
    }
    return UInt128(join(limbs[0], limbs[1]), join(limbs[2], limbs[3]));
}

// The general case: restoring division of the 192-bit a * 2^64, one bit at a time.
UInt128 divideBitwise(const UInt128 &a, const UInt128 &b) {
    const uint64_t numerator[3] = {0, a.low, a.high};
    UInt128 quotient;
    UInt128 remainder;
    for (int bit = 191; bit >= 0; --bit) {
        const bool carry = remainder.topBit();
        const uint64_t next = (numerator[bit / 64] >> (bit % 64)) & 1;
        remainder = UInt128(remainder.low << 1 | next, remainder.high << 1 | remainder.low >> 63);
        quotient = UInt128(quotient.low << 1, quotient.high << 1 | quotient.low >> 63);
        if (carry || remainder >= b) {
            remainder = remainder - b; // the true difference is below b, so the wrap is exact
            quotient.low |= 1;
        }
    }
    return quotient;
}

} // namespace

UInt128 fixedMultiply(const UInt128 &a, const UInt128 &b, bool &overflow) {
    uint32_t x[kLimbs];
    uint32_t y[kLimbs];
    toLimbs(a, x);
    toLimbs(b, y);
    uint32_t product[2 * kLimbs] = {};
    for (int i = 0; i < kLimbs; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < kLimbs; ++j) {
            const uint64_t t = uint64_t(x[i]) * y[j] + product[i + j] + carry;
            product[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        product[i + kLimbs] = uint32_t(carry);
    }
    const UInt128 middle(join(product[2], product[3]), join(product[4], product[5]));
    const bool roundUp = (product[1] >> 31) != 0;
    const UInt128 result = roundUp ? middle + UInt128(1, 0) : middle;
    overflow = product[6] != 0 || product[7] != 0 || (roundUp && result.isZero());
    return result;
}

UInt128 fixedDivide(const UInt128 &a, const UInt128 &b) {
    if (a.isZero())
        return UInt128();
    if (b.low == 0 && b.high != 0 && b.high <= UINT32_MAX)
        return divideByWholeUnits(a, uint32_t(b.high));
    return divideBitwise(a, b);
}

} // namespace zu::tsq
