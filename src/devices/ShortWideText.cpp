#include "devices/ShortWideText.h"

#include <cstdint>
#include <cstring>

#include "tsq/osdep/AnsiToWide.h"

namespace zu::devices {
namespace {

constexpr const char *kSystemEncoding = ""; // the default ANSI code page

bool isAscii(const char *text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

// A short text is widened as it is measured, in one pass; a longer one is measured first.
void ShortWideText::assignUnitByUnit(const char *text) {
    if (!copiedShortText(text, false))
        copyUnits(text, std::strlen(text));
}

// Whether `text` fits the object (and, with asciiOnly, has only units below 0x80), and is then
// held; otherwise the object holds the empty text and the caller takes the long way. Measured
// first (bounded by the object), so that the test and the copy each run over a known length.
bool ShortWideText::copiedShortText(const char *text, bool asciiOnly) {
    onHeap_ = false;
    const size_t n = strnlen(text, kInlineUnits + 1);
    if (n > kInlineUnits || (asciiOnly && !isAscii(text, n))) {
        inline_[0] = 0;
        return false;
    }
    for (size_t i = 0; i < n; ++i)
        inline_[i] = WCHAR(static_cast<unsigned char>(text[i]));
    inline_[n] = 0;
    return true;
}

void ShortWideText::copyUnits(const char *text, size_t n) {
    WCHAR *units = inline_;
    const bool onHeap = n > kInlineUnits;
    if (onHeap) {
        heap_.assign(n, WCHAR(0));
        units = &heap_[0];
    }
    onHeap_ = onHeap;
    for (size_t i = 0; i < n; ++i)
        units[i] = WCHAR(static_cast<unsigned char>(text[i]));
    units[n] = 0;
}

// Bytes below 0x80 are the same 16-bit units in every ANSI code page, so a text of them alone (a
// serial number, mostly) is copied unit by unit. No code page needs more 16-bit units than it has
// bytes, so a text of up to kInlineUnits bytes is converted straight into the object, without
// measuring it first.
void ShortWideText::assignFromSystemCodePage(const char *text) {
    if (copiedShortText(text, true))
        return;
    const size_t n = std::strlen(text);
    if (n == 0) {
        clear();
        return;
    }
    try {
        if (isAscii(text, n))
            copyUnits(text, n);
        else
            convert(text, text + n);
    } catch (...) {
        clear();
        throw;
    }
}

void ShortWideText::convert(const char *first, const char *last) {
    if (size_t(last - first) <= kInlineUnits) {
        onHeap_ = false;
        WCHAR *end = inline_ + kInlineUnits;
        zu::tsq::osdep::AnsiToWide(first, last, kSystemEncoding, inline_, end);
        *end = 0;
        return;
    }
    const uint32_t units = zu::tsq::osdep::AnsiToWideMeasure(first, last, kSystemEncoding);
    heap_.assign(units, WCHAR(0));
    WCHAR *end = &heap_[0] + units;
    zu::tsq::osdep::AnsiToWide(first, last, kSystemEncoding, &heap_[0], end);
    heap_.resize(size_t(end - &heap_[0]));
    onHeap_ = true;
}

void ShortWideText::clear() {
    onHeap_ = false;
    inline_[0] = 0;
}

} // namespace zu::devices
