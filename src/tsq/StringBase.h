// NUL-terminated text in one task-memory block: begin, end (always on a 0 unit) and capacityEnd.
// StringBase<WCHAR> is the wide string of the system, StringBase<char> holds 8-bit system texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include <winapi.h>

namespace zu::tsq {

template <class Unit> class StringBase;

template <> class StringBase<WCHAR> {
public:
    StringBase();                                // one unit holding 0
    explicit StringBase(const char *ansiText);   // system code page; null counts as empty
    StringBase(const WCHAR *units, size_t n);      // a copy of n units (null: empty)
    StringBase(const StringBase &other);
    // Takes the block; the source is left an empty string that owns no block, which every member
    // copes with (c_str() then gives a shared 0 unit).
    StringBase(StringBase &&other) noexcept;
    StringBase &operator=(const char *ansiText); // builds first, then frees the old block
    StringBase &operator=(const StringBase &other);
    StringBase &operator=(StringBase &&other) noexcept; // frees the old block; source as above
    ~StringBase();

    const WCHAR *c_str() const { return begin_ != nullptr ? begin_ : &kNoText; }
    size_t size() const { return size_t(end_ - begin_); }
    bool empty() const { return begin_ == end_; }
    size_t capacity() const { return size_t(capacityEnd_ - begin_); }

private:
    static constexpr WCHAR kNoText = 0;

    void swapWith(StringBase &other) noexcept;

    WCHAR *begin_;
    WCHAR *end_;
    WCHAR *capacityEnd_;
};

template <> class StringBase<char> {
public:
    StringBase();
    explicit StringBase(const char *text);        // null counts as empty
    explicit StringBase(const WCHAR *wideText);   // system code page; null counts as empty
    StringBase(const StringBase &other);
    StringBase &operator=(const StringBase &other);
    ~StringBase();

    // Copies n bytes of text (null: empty); resizes the block only when it is too small or more
    // than twice as large as needed. A text inside this string's own is taken as that part of it.
    void assign(const char *text, size_t n);

    const char *c_str() const { return begin_; }
    size_t size() const { return size_t(end_ - begin_); }
    bool empty() const { return begin_ == end_; }
    size_t capacity() const { return size_t(capacityEnd_ - begin_); }

private:
    char *begin_;
    char *end_;
    char *capacityEnd_;
};

using WideString = StringBase<WCHAR>;
using AnsiString = StringBase<char>;

} // namespace zu::tsq
