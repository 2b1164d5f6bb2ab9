// A 16-bit text made from an 8-bit one, kept in the object itself when short (as the texts of a
// device mostly are) and in runtime memory otherwise, so that a bag write needs no heap block.
#pragma once

#include <cstddef>
#include <string>

#include <winapi.h>

#include "com/RuntimeAllocator.h"

namespace zu::devices {

class ShortWideText {
public:
    static constexpr size_t kInlineUnits = 127;

    // Only the first unit is written: a device's translation makes two of these, and zeroing
    // their buffers whole cost more than the texts they hold.
    ShortWideText() noexcept { inline_[0] = 0; }
    ShortWideText(const ShortWideText &) = delete;
    ShortWideText &operator=(const ShortWideText &) = delete;

    // Each 8-bit unit becomes the 16-bit unit of the same number. Throws std::bad_alloc.
    void assignUnitByUnit(const char *text);
    // Through the system code page, as the system's own strings convert; throws what that
    // conversion throws, and then holds the empty text.
    void assignFromSystemCodePage(const char *text);
    void clear();

    const WCHAR *c_str() const { return onHeap_ ? heap_.c_str() : inline_; }

private:
    bool copiedShortText(const char *text, bool asciiOnly);
    void copyUnits(const char *text, size_t n);
    void convert(const char *first, const char *last);

    using UnitString = std::basic_string<WCHAR, std::char_traits<WCHAR>, zu::com::RuntimeAllocator<WCHAR>>;

    WCHAR inline_[kInlineUnits + 1];
    UnitString heap_;
    bool onHeap_ = false;
};

} // namespace zu::devices
