#include "tsq/StringBase.h"

#include <cstring>
#include <exception>
#include <functional>
#include <utility>

#include "tsq/SafeInteger.h"
#include "tsq/TaskMemory.h"
#include "tsq/osdep/AnsiToWide.h"
#include "tsq/osdep/WideToAnsi.h"

namespace zu::tsq {

namespace {

// Every conversion of the system uses the default ANSI code page.
constexpr const char *kSystemEncoding = "";

size_t lengthOf(const char *text) { return text != nullptr ? std::strlen(text) : 0; }

size_t lengthOf(const WCHAR *text) {
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

template <class Unit> size_t blockBytes(size_t units);
template <> size_t blockBytes<char>(size_t units) { return SafeInteger::fromSize(units).plus(1).value(); }
template <> size_t blockBytes<WCHAR>(size_t units) {
    return SafeInteger::fromSize(units).plus(1).timesTwo().value();
}

// A block of n + 1 units holding a copy of [text, text + n) and its terminating 0.
template <class Unit> Unit *copyBlock(const Unit *text, size_t n) {
    Unit *block = static_cast<Unit *>(taskAlloc(blockBytes<Unit>(n)));
    if (n != 0)
        std::memcpy(block, text, n * sizeof(Unit));
    block[n] = 0;
    return block;
}

template <class Unit> struct Block {
    Unit *begin;
    Unit *end;
    Unit *capacityEnd;
};

// Converts [first, first + n) into a new block sized by measuring; the block is freed if the
// conversion fails.
template <class Unit, class Source, class Measure, class Convert>
Block<Unit> convertBlock(const Source *first, size_t n, Measure measure, Convert convert) {
    if (n == 0) {
        Unit *empty = copyBlock<Unit>(nullptr, 0);
        return {empty, empty, empty};
    }
    const Source *last = first + n;
    const uint32_t m = measure(first, last, kSystemEncoding);
    Unit *block = static_cast<Unit *>(taskAlloc(blockBytes<Unit>(m)));
    Unit *end = block + m;
    try {
        convert(first, last, kSystemEncoding, block, end);
    } catch (const std::exception &) {
        taskFree(block);
        throw;
    }
    *end = 0;
    return {block, end, block + m};
}

} // namespace

StringBase<WCHAR>::StringBase() {
    begin_ = end_ = capacityEnd_ = copyBlock<WCHAR>(nullptr, 0);
}

// No code page gives more 16-bit units than it takes bytes, so a short text is converted once,
// on the stack, and copied into a block of the exact size: no measuring pass.
constexpr size_t kShortAnsiText = 64;

StringBase<WCHAR>::StringBase(const char *ansiText) {
    const size_t n = lengthOf(ansiText);
    if (n != 0 && n <= kShortAnsiText) {
        WCHAR units[kShortAnsiText];
        WCHAR *end = units + kShortAnsiText;
        osdep::AnsiToWide(ansiText, ansiText + n, kSystemEncoding, units, end);
        const size_t m = size_t(end - units);
        begin_ = copyBlock<WCHAR>(units, m);
        end_ = capacityEnd_ = begin_ + m;
        return;
    }
    const Block<WCHAR> block = convertBlock<WCHAR>(ansiText, n, osdep::AnsiToWideMeasure, osdep::AnsiToWide);
    begin_ = block.begin;
    end_ = block.end;
    capacityEnd_ = block.capacityEnd;
}

StringBase<WCHAR>::StringBase(const WCHAR *units, size_t n) {
    if (units == nullptr)
        n = 0;
    begin_ = copyBlock<WCHAR>(units, n);
    end_ = capacityEnd_ = begin_ + n;
}

StringBase<WCHAR>::StringBase(const StringBase &other) : StringBase(other.begin_, other.size()) {}

StringBase<WCHAR>::StringBase(StringBase &&other) noexcept
    : begin_(other.begin_), end_(other.end_), capacityEnd_(other.capacityEnd_) {
    other.begin_ = other.end_ = other.capacityEnd_ = nullptr;
}

StringBase<WCHAR> &StringBase<WCHAR>::operator=(const char *ansiText) {
    StringBase built(ansiText);
    swapWith(built);
    return *this;
}

StringBase<WCHAR> &StringBase<WCHAR>::operator=(const StringBase &other) {
    if (this != &other) {
        StringBase copy(other);
        swapWith(copy);
    }
    return *this;
}

StringBase<WCHAR> &StringBase<WCHAR>::operator=(StringBase &&other) noexcept {
    if (this != &other) {
        StringBase taken(std::move(other));
        swapWith(taken); // our old block goes with `taken`
    }
    return *this;
}

StringBase<WCHAR>::~StringBase() {
    taskFree(begin_);
    begin_ = nullptr;
}

void StringBase<WCHAR>::swapWith(StringBase &other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(capacityEnd_, other.capacityEnd_);
}

StringBase<char>::StringBase() {
    begin_ = end_ = capacityEnd_ = copyBlock<char>(nullptr, 0);
}

StringBase<char>::StringBase(const char *text) {
    const size_t n = lengthOf(text);
    begin_ = copyBlock<char>(text, n);
    end_ = capacityEnd_ = begin_ + n;
}

StringBase<char>::StringBase(const WCHAR *wideText) {
    const Block<char> block =
        convertBlock<char>(wideText, lengthOf(wideText), osdep::WideToAnsiMeasure, osdep::WideToAnsi);
    begin_ = block.begin;
    end_ = block.end;
    capacityEnd_ = block.capacityEnd;
}

StringBase<char>::StringBase(const StringBase &other) {
    const size_t n = other.size();
    begin_ = copyBlock<char>(other.begin_, n);
    end_ = capacityEnd_ = begin_ + n;
}

StringBase<char> &StringBase<char>::operator=(const StringBase &other) {
    if (this != &other)
        assign(other.begin_, other.size());
    return *this;
}

StringBase<char>::~StringBase() {
    taskFree(begin_);
    begin_ = nullptr;
}

void StringBase<char>::assign(const char *text, size_t n) {
    if (text == begin_)
        return; // its own text from the start: nothing to do, whatever n says
    if (text == nullptr)
        n = 0;
    const std::less_equal<const char *> notAfter;
    const bool fromOwnText = notAfter(begin_, text) && notAfter(text, end_);
    if (fromOwnText) {
        // Part of our own text: it is moved into place before the block may be resized, so that the
        // resize cannot pull it from under the copy. More than our text holds is not ours to read.
        if (n > size_t(end_ - text))
            return;
        std::memmove(begin_, text, n);
        end_ = begin_ + n;
        *end_ = 0;
    }
    const size_t capacity = this->capacity();
    if (capacity < n || n < capacity - n) {
        begin_ = static_cast<char *>(taskRealloc(begin_, blockBytes<char>(n)));
        capacityEnd_ = begin_ + n;
    }
    if (!fromOwnText && n != 0)
        std::memcpy(begin_, text, n);
    end_ = begin_ + n;
    *end_ = 0;
}

} // namespace zu::tsq
