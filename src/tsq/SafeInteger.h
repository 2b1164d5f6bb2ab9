// An unsigned 32-bit count whose arithmetic throws OutOfRange instead of wrapping.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu::tsq {

class SafeInteger {
public:
    constexpr SafeInteger(uint32_t value) : value_(value) {}
    constexpr uint32_t value() const { return value_; }
    // A memory count taken into 32 bits; throws OutOfRange (tsq/SafeInteger, 125) if it does not fit.
    static SafeInteger fromSize(size_t count);

    SafeInteger plus(uint32_t amount) const;  // throws OutOfRange (tsq/SafeInteger, 125)
    SafeInteger timesTwo() const;             // throws OutOfRange (tsq/SafeInteger, 194)

private:
    uint32_t value_;
};

} // namespace zu::tsq
