#include "floor/LeanText.h"

#include <cstdlib>
#include <cstring>

#include "runtime/RuntimeMemory.h"

namespace bench {

LeanText::LeanText() {
    buffer_.data = static_cast<char *>(_memNewUsingCRT(kTextBufferInitialCapacity, 0, nullptr));
    if (buffer_.data == nullptr)
        std::abort(); // a benchmark has no memory to spare for a fallback
    buffer_.capacity = kTextBufferInitialCapacity;
    buffer_.data[0] = '\0';
}

LeanText::~LeanText() { _memDelete(buffer_.data); }

const char *LeanText::read(iDeviceNode &node, uint32_t attribute) {
    buffer_.length = 0;
    node.textAttribute(attribute, &buffer_, nullptr);
    return buffer_.data;
}

bool LeanText::isUnknown() const { return std::strcmp(buffer_.data, "????") == 0; }

namespace {
const WCHAR *widenByUnit(const char *text, std::basic_string<WCHAR> &wide) {
    wide.clear();
    for (const char *unit = text; *unit != '\0'; ++unit)
        wide.push_back(WCHAR(uint8_t(*unit)));
    return wide.c_str();
}
} // namespace

const WCHAR *LeanText::widenedByUnit() { return widenByUnit(buffer_.data, wide_); }

const WCHAR *LeanText::keptWidenedByUnit() { return widenByUnit(buffer_.data, kept_); }

const WCHAR *LeanText::widenedByCodePage() {
    const char *text = buffer_.data;
    bool plain = true;
    for (const char *unit = text; *unit != '\0'; ++unit)
        plain = plain && uint8_t(*unit) < 0x80;
    if (plain)
        return widenedByUnit();
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    wide_.assign(size_t(units > 0 ? units : 1), WCHAR(0));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide_[0], units);
    wide_.resize(size_t(units > 0 ? units - 1 : 0));
    return wide_.c_str();
}

} // namespace bench
