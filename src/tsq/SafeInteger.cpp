#include "tsq/SafeInteger.h"

#include "tsq/Exception.h"

namespace zu::tsq {

namespace {
constexpr const char *kModule = "tsq/SafeInteger";
constexpr int32_t kAddLine = 125;
constexpr int32_t kDoubleLine = 194;
} // namespace

SafeInteger SafeInteger::plus(uint32_t amount) const {
    if (UINT32_MAX - value_ < amount)
        throw exception::withSource(exception::OutOfRange(), kModule, kAddLine);
    return SafeInteger(value_ + amount);
}

SafeInteger SafeInteger::timesTwo() const {
    if ((value_ & 0x80000000u) != 0)
        throw exception::withSource(exception::OutOfRange(), kModule, kDoubleLine);
    return SafeInteger(value_ * 2);
}

SafeInteger SafeInteger::fromSize(size_t count) {
    // A count that does not even fit 32 bits would overflow the first checked addition on it.
    if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
        if (count > size_t(UINT32_MAX))
            throw exception::withSource(exception::OutOfRange(), kModule, kAddLine);
    }
    return SafeInteger(static_cast<uint32_t>(count));
}

} // namespace zu::tsq
