#include <winapi.h>

#include "memory/AllocationFaults.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using winapi::liveStrings;
using winapi::stringAllocationFaults;

namespace {

// A system string is [32-bit byte length][text][NUL unit]; the pointer handed out is the text.
constexpr size_t kPrefixBytes = sizeof(uint32_t);
constexpr UINT kMaxUnits = (0xFFFFFFFFu - kPrefixBytes - sizeof(OLECHAR)) / sizeof(OLECHAR);

unsigned char *blockOf(BSTR text) { return reinterpret_cast<unsigned char *>(text) - kPrefixBytes; }

uint32_t byteLengthOf(BSTR text) {
    uint32_t bytes;
    std::memcpy(&bytes, blockOf(text), sizeof bytes);
    return bytes;
}

size_t unitsOf(const OLECHAR *text) {
    size_t units = 0;
    while (text[units] != 0)
        ++units;
    return units;
}

BSTR allocate(const OLECHAR *text, UINT units) {
    if (units > kMaxUnits || stringAllocationFaults().nextFails())
        return nullptr;
    const uint32_t bytes = units * static_cast<uint32_t>(sizeof(OLECHAR));
    auto *block = static_cast<unsigned char *>(std::malloc(kPrefixBytes + bytes + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    BSTR result = reinterpret_cast<BSTR>(block + kPrefixBytes);
    if (text != nullptr)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[units] = 0;
    liveStrings().added();
    return result;
}

} // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR *text) {
    if (text == nullptr)
        return nullptr;
    const size_t units = unitsOf(text);
    return units > kMaxUnits ? nullptr : allocate(text, static_cast<UINT>(units));
}

// A null text gives a string of `units` zero units, which the caller fills in.
BSTR SysAllocStringLen(const OLECHAR *text, UINT units) { return allocate(text, units); }

UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : byteLengthOf(text) / sizeof(OLECHAR); }

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : byteLengthOf(text); }

void SysFreeString(BSTR text) {
    if (text == nullptr)
        return;
    liveStrings().removed();
    std::free(blockOf(text));
}

} // extern "C"
