// Walking UTF-8 text one code point at a time, telling a valid sequence from a stray byte, for
// the functions that show untrusted text.
#pragma once

#include <cstddef>
#include <string_view>

namespace kxsys {

struct Utf8Step {
    char32_t code;  // the code point; for an invalid byte, that byte
    size_t length;  // bytes taken: 1 for an invalid byte
    bool valid;
};

// The code point starting at text[at] (at < text.size()).
Utf8Step nextCodePoint(std::string_view text, size_t at);

} // namespace kxsys
