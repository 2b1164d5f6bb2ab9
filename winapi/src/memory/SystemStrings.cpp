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

size_t blockBytes(UINT units) { return kPrefixBytes + size_t(units) * sizeof(OLECHAR) + sizeof(OLECHAR); }

// Writes the prefix, the text (zeros for a null text) and the NUL unit into a block of
// blockBytes(units); returns the string's pointer.
BSTR fill(unsigned char *block, const OLECHAR *text, UINT units) {
    const uint32_t bytes = units * static_cast<uint32_t>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    BSTR result = reinterpret_cast<BSTR>(block + kPrefixBytes);
    if (text != nullptr)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[units] = 0;
    return result;
}

BSTR allocate(const OLECHAR *text, UINT units) {
    if (units > kMaxUnits || stringAllocationFaults().nextFails())
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(blockBytes(units)));
    if (block == nullptr)
        return nullptr;
    liveStrings().added();
    return fill(block, text, units);
}

bool liesWithin(BSTR string, const OLECHAR *text) {
    const auto start = reinterpret_cast<uintptr_t>(blockOf(string));
    const auto point = reinterpret_cast<uintptr_t>(text);
    return point >= start && point < start + blockBytes(byteLengthOf(string) / sizeof(OLECHAR));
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

// The block is resized where it is when the allocator can; a text taken from the string itself
// goes to a new one, since resizing could move it away from under the copy.
INT SysReAllocString(BSTR *string, const OLECHAR *text) {
    if (string == nullptr || text == nullptr)
        return FALSE;
    const size_t units = unitsOf(text);
    if (units > kMaxUnits)
        return FALSE;
    if (*string == nullptr || liesWithin(*string, text)) {
        BSTR copy = allocate(text, static_cast<UINT>(units));
        if (copy == nullptr)
            return FALSE;
        SysFreeString(*string);
        *string = copy;
        return TRUE;
    }
    if (stringAllocationFaults().nextFails())
        return FALSE;
    auto *block = static_cast<unsigned char *>(std::realloc(blockOf(*string), blockBytes(static_cast<UINT>(units))));
    if (block == nullptr)
        return FALSE;
    *string = fill(block, text, static_cast<UINT>(units));
    return TRUE;
}

UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : byteLengthOf(text) / sizeof(OLECHAR); }

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : byteLengthOf(text); }

void SysFreeString(BSTR text) {
    if (text == nullptr)
        return;
    liveStrings().removed();
    std::free(blockOf(text));
}

} // extern "C"
